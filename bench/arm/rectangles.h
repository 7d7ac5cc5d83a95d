#pragma once

// The harness's `rects` table: what one call costs on the small and thin
// rectangles that UI toolkits and display drivers flush.

#include <string>

// Counts every path on many rectangles of each size at pseudo-random places
// in a framebuffer and prints, per call and per pixel, each path's count and
// each library path's limit; `title` heads the tables.
void countRectangles(const std::string& title, const std::string& countsPath);
