// An RC mesh netlist large enough that its reduction takes a while and its
// model outweighs its exchange files.
#pragma once

#include <sstream>
#include <string>

// w x h nodes m0 .. m<w h - 1> joined by 10-ohm resistors, 0.1 pF from each
// to ground, 100 ohms from m0 to ground, and `ports` current sources I1 ..
// spread over the nodes (I<p+1> at m<7 p mod w h>).
inline std::string rc_mesh(int w, int h, int ports) {
  std::ostringstream text;
  text << "* RC mesh\n";
  for (int p = 0; p < ports; ++p) text << "I" << p + 1 << " m" << (p * 7) % (w * h) << " 0 0\n";
  int k = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int node = y * w + x;
      if (x + 1 < w) text << "R" << ++k << " m" << node << " m" << node + 1 << " 10\n";
      if (y + 1 < h) text << "R" << ++k << " m" << node << " m" << node + w << " 10\n";
      text << "C" << k << " m" << node << " 0 1e-13\n";
    }
  }
  text << "R" << ++k << " m0 0 100\n";
  return text.str();
}
