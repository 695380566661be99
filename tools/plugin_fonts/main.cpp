// plugin_fonts: writes the display plug-in's copy of the font table.
//
//   plugin_fonts --table font_table.bin --output plugin_font_table_data.cpp
//
// Reads a table in the standalone layout and writes a C++ source whose assembly block holds
// the same fonts in the plug-in layout: header with version 660, the font records with their
// glyph (and stroke) offsets moved past the longer page descriptors, 24-byte descriptors whose
// `data` is the 64-bit address of a page, the glyph records and stroke data unchanged, and each
// coded page as its own array PNL1_harrowPanel_glyphbank_textureN. Record bytes and pages are
// included from the table file itself (.incbin), so the copy cannot drift from the original.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "vgl/font_table.h"

namespace {

constexpr const char* kTableSymbol = "PNL1_harrowPanel_glyphbank";
constexpr std::uint32_t kStandaloneDescriptorSize = VGL_FONT_TEXTURE_SIZE;
constexpr std::uint32_t kPluginDescriptorSize = sizeof(vgl_plugin_font_texture);
constexpr std::uint32_t kGlyphOffsetField = offsetof(vgl_font, glyph_offset);
constexpr std::uint32_t kStrokeOffsetField = offsetof(vgl_font, stroke_offset);

struct Options {
  std::string table;
  std::string output;
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--table") {
      options.table = argv[i + 1];
    } else if (flag == "--output") {
      options.output = argv[i + 1];
    } else {
      throw std::runtime_error("unknown option " + flag);
    }
  }
  if (options.table.empty() || options.output.empty()) {
    throw std::runtime_error("usage: plugin_fonts --table TABLE.bin --output OUT.cpp");
  }
  return options;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename T>
T read_at(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
  if (offset + sizeof(T) > bytes.size()) {
    throw std::runtime_error("font table truncated");
  }
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Where the standalone table's parts lie, and how far the plug-in layout moves what follows
// the page descriptors.
struct Layout {
  vgl_font_set header;
  std::uint64_t descriptors;  // offset of the page descriptors
  std::uint64_t after_descriptors;
  std::uint64_t shift;        // extra bytes of the plug-in descriptors
  std::uint64_t plugin_size;  // plug-in table without its pages
};

Layout read_layout(const std::vector<std::uint8_t>& table) {
  Layout layout{};
  layout.header = read_at<vgl_font_set>(table, 0);
  layout.descriptors = vgl_font_set_textures_offset(layout.header.font_count);
  layout.after_descriptors =
      layout.descriptors + std::uint64_t{layout.header.texture_count} * kStandaloneDescriptorSize;
  layout.shift =
      std::uint64_t{layout.header.texture_count} * (kPluginDescriptorSize - kStandaloneDescriptorSize);
  if (layout.header.texture_data_offset < layout.after_descriptors ||
      layout.header.texture_data_offset > table.size()) {
    throw std::runtime_error("font table layout not convertible");
  }
  layout.plugin_size = layout.header.texture_data_offset + layout.shift;
  return layout;
}

// An offset inside a font record that points past the descriptors moves with them.
std::uint32_t moved(const Layout& layout, std::uint64_t font_start, std::uint32_t offset) {
  if (offset == 0 || font_start + offset < layout.after_descriptors) {
    return offset;
  }
  return static_cast<std::uint32_t>(offset + layout.shift);
}

class AsmWriter {
 public:
  explicit AsmWriter(std::string table_path) : path_(std::move(table_path)) {}

  void line(const std::string& text) { out_ << "    " << text << "\n"; }
  void label(const std::string& name) { out_ << name << ":\n"; }
  void longs(std::initializer_list<std::uint64_t> values) {
    std::string text;
    for (std::uint64_t v : values) {
      text += (text.empty() ? ".long " : ", ") + std::to_string(v);
    }
    line(text);
  }
  void include(std::uint64_t offset, std::uint64_t length) {
    if (length > 0) {
      line(".incbin \"" + path_ + "\", " + std::to_string(offset) + ", " + std::to_string(length));
    }
  }
  void symbol(const std::string& name) {
    line(".globl " + name);
    line(".hidden " + name);
    line(".type " + name + ", @object");
    label(name);
  }
  std::string text() const { return out_.str(); }

 private:
  std::string path_;
  std::ostringstream out_;
};

std::string page_symbol(std::uint32_t page) {
  return std::string(kTableSymbol) + "_texture" + std::to_string(page);
}

void write_fonts(AsmWriter& w, const std::vector<std::uint8_t>& table, const Layout& layout) {
  for (std::uint32_t f = 0; f < layout.header.font_count; ++f) {
    const std::uint64_t start = VGL_FONT_SET_HEADER_SIZE + std::uint64_t{f} * VGL_FONT_RECORD_SIZE;
    const auto glyph_offset = read_at<std::uint32_t>(table, start + kGlyphOffsetField);
    const auto stroke_offset = read_at<std::uint32_t>(table, start + kStrokeOffsetField);
    w.include(start, kGlyphOffsetField);
    w.longs({moved(layout, start, glyph_offset), moved(layout, start, stroke_offset)});
    w.include(start + kStrokeOffsetField + 4, VGL_FONT_RECORD_SIZE - kStrokeOffsetField - 4);
  }
}

// Descriptors, with the address of each page; returns where each page's bytes lie.
std::vector<std::pair<std::uint64_t, std::uint32_t>> write_descriptors(AsmWriter& w,
                                                                       const std::vector<std::uint8_t>& table,
                                                                       const Layout& layout) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> pages;
  std::uint64_t data = layout.header.texture_data_offset;
  for (std::uint32_t p = 0; p < layout.header.texture_count; ++p) {
    const auto d =
        read_at<vgl_font_texture>(table, layout.descriptors + std::uint64_t{p} * kStandaloneDescriptorSize);
    if (data + d.data_size > table.size()) {
      throw std::runtime_error("font table page " + std::to_string(p) + " truncated");
    }
    w.longs({d.width, d.height, d.data_size, 0});
    w.line(".quad " + page_symbol(p));
    pages.emplace_back(data, d.data_size);
    data += d.data_size;
  }
  return pages;
}

std::string convert(const std::vector<std::uint8_t>& table, const std::string& table_path) {
  const Layout layout = read_layout(table);
  if (layout.plugin_size > UINT32_MAX) {
    throw std::runtime_error("plug-in table too large");
  }
  AsmWriter w(table_path);
  // The page addresses need relocating when the module is loaded: relocated read-only data.
  // Each part in its own pushed section, so that the compiler's code after this block stays
  // in the section it expects.
  w.line(".pushsection .data.rel.ro.PNL1_harrowPanel_glyphbank, \"aw\"");
  w.line(".balign 16");
  w.symbol(kTableSymbol);
  w.longs({layout.plugin_size, VGL_PLUGIN_FONT_TABLE_VERSION, layout.header.font_count,
           layout.header.texture_count});
  write_fonts(w, table, layout);
  const auto pages = write_descriptors(w, table, layout);
  w.include(layout.after_descriptors, layout.header.texture_data_offset - layout.after_descriptors);
  w.line(".size " + std::string(kTableSymbol) + ", . - " + kTableSymbol);
  w.line(".popsection");
  w.line(".pushsection .rodata.PNL1_harrowPanel_glyphbank_pages, \"a\"");
  for (std::uint32_t p = 0; p < pages.size(); ++p) {
    w.line(".balign 16");
    w.symbol(page_symbol(p));
    w.include(pages[p].first, pages[p].second);
    w.line(".size " + page_symbol(p) + ", . - " + page_symbol(p));
  }
  w.line(".popsection");
  return "// Generated by plugin_fonts: the display plug-in's font table (plug-in layout).\n"
         "asm(R\"(\n" +
         w.text() + ")\");\n";
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse_options(argc, argv);
    const std::string source = convert(read_file(options.table), options.table);
    std::ofstream out(options.output, std::ios::binary | std::ios::trunc);
    out << source;
    if (!out) {
      throw std::runtime_error("cannot write " + options.output);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "plugin_fonts: %s\n", e.what());
    return 1;
  }
}
