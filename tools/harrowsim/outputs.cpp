/*
 * Writes the run's CSV. The constructor picks standard output or opens the named file, truncating
 * it. header writes the column names, row writes one line per cycle with values formatted by
 * Endpoints, and finish flushes and closes. Each of these ends in check, which throws Failure
 * naming the destination once the stream has failed.
 */
#include "outputs.h"

#include "csv.h"

#include <cerrno>
#include <charconv>

namespace harrow::sim {

OutputTable::OutputTable(std::ostream& standard_output, const std::string& file,
                         std::vector<Endpoint> columns, bool time_column, std::string real_format)
    : out_(&standard_output),
      name_(file.empty() ? "standard output" : file),
      columns_(std::move(columns)),
      time_column_(time_column),
      real_format_(std::move(real_format)) {
  if (file.empty())
    return;
  // errno is cleared so that reason_of reports the cause of this open's failure, not an older one.
  errno = 0;
  file_.open(file, std::ios::trunc);
  if (!file_)
    throw Failure{"cannot write " + file + ": " + reason_of(errno)};
  out_ = &file_;
}

void OutputTable::check() {
  if (!*out_)
    throw Failure{"cannot write " + name_ + ": " + reason_of(errno)};
}

void OutputTable::header() {
  *out_ << "cycle";
  if (time_column_)
    *out_ << ",time";
  for (const Endpoint& e : columns_)
    *out_ << ',' << csv::quote_field(e.name);
  *out_ << '\n';
  check();
}

void OutputTable::row(long long k, double seconds, const Endpoints& endpoints) {
  *out_ << k;
  if (time_column_) {
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back as the same double, e.g.
    // 0.1 rather than 0.10000000000000001.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    *out_ << ',' << std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer));
  }
  for (const Endpoint& e : columns_)
    *out_ << ',' << csv::quote_field(endpoints.format(e, real_format_));
  *out_ << '\n';
  check();
}

// The flush is checked first, then the close, which can still lose buffered data and is checked
// separately.
void OutputTable::finish() {
  errno = 0;
  out_->flush();
  check();
  if (out_ == &file_) {
    file_.close();
    check();
  }
}

void write_whole(std::ostream& out, const std::string& text) {
  errno = 0;
  out << text << std::flush;
  if (!out)
    throw Failure{"cannot write standard output: " + reason_of(errno)};
}

}  // namespace harrow::sim
