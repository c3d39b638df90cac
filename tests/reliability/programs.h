// The programs under test, as far as they are built.
#pragma once

#include <string>
#include <vector>

namespace reliability {

// Turns the PATH_ macros defined at compile time into a list of name and path pairs, which a
// lookup by name then searches.
struct Program {
   std::string name;
   std::string path;
};

// With no macro defined the result is an empty vector, not an error.
inline std::vector<Program> programs() {
   std::vector<Program> out;
#ifdef PATH_PICK_TRIANGLE
   out.push_back({"pick_triangle", PATH_PICK_TRIANGLE});
#endif
#ifdef PATH_OVERLAP_BOX
   out.push_back({"overlap_box", PATH_OVERLAP_BOX});
#endif
#ifdef PATH_PICK_PIXEL
   out.push_back({"pick_pixel", PATH_PICK_PIXEL});
#endif
#ifdef PATH_RASTER_SHAPES
   out.push_back({"raster_shapes", PATH_RASTER_SHAPES});
#endif
#ifdef PATH_PROBE_SHAPES
   out.push_back({"probe_shapes", PATH_PROBE_SHAPES});
#endif
#ifdef PATH_TRACE_OUTLINE
   out.push_back({"trace_outline", PATH_TRACE_OUTLINE});
#endif
   return out;
}

inline std::string path_of(const std::string &name) {
   for (const Program &p : programs())
      if (p.name == name)
         return p.path;
   // An unknown name and a known one whose macro is undefined both end here, so callers must check
   // for an empty path.
   return "";
}

} // namespace reliability
