// saved_file.h - saved games as files: written whole or not at all, read only from a regular file.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes `size` bytes to the file `name` through a temporary file beside it,
// which replaces it only once every byte is safely written; a failure leaves
// the previous file as it was. A symbolic link is followed: the file it
// points to is replaced, the link stays. An existing file keeps its
// permission bits. Returns 0 on any failure (and for a name that is not a
// regular file).
int write_saved_game(const char *name, const uint8_t *data, size_t size);

// Reads the file `name` into data when it is a regular file of exactly
// `size` bytes; never blocks on a FIFO or a device. Returns 0 otherwise.
int read_saved_game(const char *name, uint8_t *data, size_t size);
