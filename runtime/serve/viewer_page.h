#ifndef HARROW_RUNTIME_SERVE_VIEWER_PAGE_H
#define HARROW_RUNTIME_SERVE_VIEWER_PAGE_H

// The page a browser is given at `GET /`: the live panel on a canvas, fed by the frame updates of
// the WebSocket, sending the pointer's events back. Plain HTML and JavaScript, built into the
// binary.

#include <string_view>

namespace harrow::serve {

std::string_view viewer_page();

}  // namespace harrow::serve

#endif
