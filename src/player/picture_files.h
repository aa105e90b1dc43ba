// picture_files - korvel --pictures: every picture of the game as a PNG file.
#pragma once

// Writes each picture that draws something as dir/NNN.png (the location's
// number in three digits); says on standard error what could not be written.
// Returns the exit status: 0, or 1 when a file could not be written.
int write_picture_files(const char *dir);
