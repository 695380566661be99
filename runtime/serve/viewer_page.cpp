#include "viewer_page.h"

namespace harrow::serve {

std::string_view viewer_page() {
  return R"html(<!doctype html>
<meta charset="utf-8">
<title>harrow panel</title>
<canvas id="panel" width="768" height="400"></canvas>
)html";
}

}  // namespace harrow::serve
