#include "outputs.h"

#include "csv.h"

#include <cerrno>
#include <charconv>

namespace harrow::sim {

OutputTable::OutputTable(std::ostream& standardOutput, const std::string& file, std::vector<Endpoint> columns,
                         bool timeColumn, std::string realFormat)
    : out_(&standardOutput),
      name_(file.empty() ? "standard output" : file),
      columns_(std::move(columns)),
      timeColumn_(timeColumn),
      realFormat_(std::move(realFormat)) {
  if (file.empty())
    return;
  errno = 0;
  file_.open(file, std::ios::trunc);
  if (!file_)
    throw Failure{"cannot write " + file + ": " + reasonOf(errno)};
  out_ = &file_;
}

void OutputTable::check() {
  if (!*out_)
    throw Failure{"cannot write " + name_ + ": " + reasonOf(errno)};
}

void OutputTable::header() {
  *out_ << "cycle";
  if (timeColumn_)
    *out_ << ",time";
  for (const Endpoint& e : columns_)
    *out_ << ',' << csv::quoteField(e.name);
  *out_ << '\n';
  check();
}

void OutputTable::row(long long k, double seconds, const Endpoints& endpoints) {
  *out_ << k;
  if (timeColumn_) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    *out_ << ',' << std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer));
  }
  for (const Endpoint& e : columns_)
    *out_ << ',' << csv::quoteField(endpoints.format(e, realFormat_));
  *out_ << '\n';
  check();
}

void OutputTable::finish() {
  errno = 0;
  out_->flush();
  check();
  if (out_ == &file_) {
    file_.close();
    check();
  }
}

void writeWhole(std::ostream& out, const std::string& text) {
  errno = 0;
  out << text << std::flush;
  if (!out)
    throw Failure{"cannot write standard output: " + reasonOf(errno)};
}

}  // namespace harrow::sim
