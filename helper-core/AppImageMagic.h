#pragma once

// The marker of a self-contained application image: an ELF header whose
// identification bytes carry "AI" and the image type 2 at offset 8. The one
// test of it, shared by the application's scanner and the helper, which
// checks an image it is asked to move through the descriptor it opened.

namespace korvane {

// Whether the open file `fd` begins with the marker; read with pread, so the
// descriptor's offset is left alone. False when fewer bytes can be read.
bool hasAppImageMagic(int fd);

} // namespace korvane
