// SPDX-License-Identifier: Apache-2.0
// The studio's X error handler. Xlib's own ends the process at the first error on any
// connection; the clipboard's connection answers other programs, and one that destroys the
// window it asked into before the answer comes makes that answer fail (BadWindow). Such errors,
// on the clipboard's connection only, are dropped and the first one is logged; an error on any
// other connection (GLUT's) goes to the handler that was in place before, as it always did
// (Xlib's: a message, then exit status 1).
#pragma once

#include <string>

struct _XDisplay; // Xlib's Display, named without Xlib's macros

namespace tolvane::studio {

// Sets the studio's handler, the one before it kept for other connections; errors on
// `clipboard` are dropped from now on. Call again after a library may have set a handler of its
// own (GLUT, when it opens its window): the handler is set anew and passes other connections'
// errors to that one.
void installXErrorHandler(_XDisplay* clipboard);

// The line the log shows for the first error dropped, e.g. "Clipboard: an answer to another
// program failed (X error BadWindow ..., request 18); dropped, as are any more such errors" -
// given once, empty before the first error and after it was taken. Safe from any thread.
std::string takeXErrorLogLine();

} // namespace tolvane::studio
