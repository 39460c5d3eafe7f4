#pragma once

// The icon theme lookup that file icons and symbols share.
namespace IconTheme {

// Makes the installed icon themes reachable on every platform: adds the XDG icon folders to
// the search paths (platforms without a desktop theme, offscreen for one, search only the
// resources), takes Adwaita as the fallback theme, and as the theme when the desktop names
// none. Runs once; GUI thread only.
void ensureSetUp();

} // namespace IconTheme
