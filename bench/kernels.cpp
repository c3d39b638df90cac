// The kernels on an 800 x 600 8-bit memory bitmap, the library started
// without a display, each against a peer timed in the same run:
//   droite   vs the bare putpixel calls on its pixels, do_line with a
//            putpixel callback, and line;
//   cercle   vs the bare putpixel calls on its points, do_circle with a
//            putpixel callback, and circle;
//   contour  vs the bare getpixel and putpixel calls its walk makes;
//   in_triangle, collision_rect: time per call over a table of inputs.
// A table of the ratios is printed at the end.

#include <algorithm>
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "allegro_env.h"
#include "outline.h"
#include "overlap.h"
#include "pixel_recorder.h"
#include "raster.h"
#include "triangle.h"

namespace {

// Random coordinates, the scan row kH / 2 and the circle centre all assume this size, so change
// them together.
constexpr int kW = 800, kH = 600;
constexpr int kColour = 15;

BITMAP *canvas() {
   // Built on the first call, which main makes only after start_headless. At namespace scope it
   // would be created before the library is up. Every benchmark draws on this one bitmap, so its
   // contents carry over from one to the next.
   static unit::MemoryBitmap bmp(kW, kH);
   return bmp;
}

void put_callback(BITMAP *bmp, int x, int y, int d) {
   putpixel(bmp, x, y, d);
}

// Shared by do_line_pixels and do_circle_calls. Each zeroes it, runs its shapes and reads it
// before returning, so the two must not overlap.
int counted_calls;
void count_callback(BITMAP *, int, int, int) {
   counted_calls++;
}

// n is the work of one iteration, not of the whole run. The flags scale it by the iteration count,
// divide by the time and invert, which leaves seconds per unit: an iteration of 2 ms over 1000
// units gives 2e-6.
void per_unit(benchmark::State &state, const char *label, double n) {
   state.counters[label] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

// The caller has the list ready before the loop starts, so recording it is not timed. What remains
// is the cost of the putpixel calls plus walking the vector.
void bare_put(benchmark::State &state, const std::vector<unit::Point> &pts, const char *label) {
   BITMAP *bmp = canvas();
   for (auto _ : state)
      for (const unit::Point &p : pts)
         putpixel(bmp, p.x, p.y, kColour);
   per_unit(state, label, double(pts.size()));
}

// ---- droite

struct Segment {
   int x1, y1, x2, y2;
};

const std::vector<Segment> &segments() {
   static const std::vector<Segment> s = [] {
      // The fixed seed gives every run and every peer the same 1000 segments. Coordinates stay on
      // the bitmap, so no peer gains from clipping.
      std::mt19937 gen(2024);
      std::uniform_int_distribution<int> x(0, kW - 1), y(0, kH - 1);
      std::vector<Segment> v(1000);
      for (Segment &g : v)
         g = {x(gen), y(gen), x(gen), y(gen)};
      return v;
   }();
   return s;
}

const std::vector<unit::Point> &droite_pixels() {
   // Recorded once and kept. The recorder lives only inside this initialiser, so it is gone before
   // any timed loop that replays the list.
   static const std::vector<unit::Point> p = [] {
      unit::PixelRecorder rec(canvas());
      for (const Segment &s : segments())
         droite(canvas(), s.x1, s.y1, s.x2, s.y2, kColour);
      return rec.puts();
   }();
   return p;
}

// Counts callback calls instead of assuming a length, because do_line may plot a different number
// of pixels from droite. It is not cached: each call walks all the segments again, outside the
// timed loops.
double do_line_pixels() {
   counted_calls = 0;
   for (const Segment &s : segments())
      do_line(canvas(), s.x1, s.y1, s.x2, s.y2, kColour, count_callback);
   return counted_calls;
}

void BM_droite(benchmark::State &state) {
   BITMAP *bmp = canvas();
   for (auto _ : state)
      for (const Segment &s : segments())
         droite(bmp, s.x1, s.y1, s.x2, s.y2, kColour);
   // Evaluated after the loop, so a first recording here does not count towards the time.
   per_unit(state, "ns/px", double(droite_pixels().size()));
}

void BM_droite_bare(benchmark::State &state) {
   bare_put(state, droite_pixels(), "ns/px");
}

void BM_do_line(benchmark::State &state) {
   BITMAP *bmp = canvas();
   for (auto _ : state)
      for (const Segment &s : segments())
         do_line(bmp, s.x1, s.y1, s.x2, s.y2, kColour, put_callback);
   per_unit(state, "ns/px", do_line_pixels());
}

void BM_line(benchmark::State &state) {
   BITMAP *bmp = canvas();
   for (auto _ : state)
      for (const Segment &s : segments())
         line(bmp, s.x1, s.y1, s.x2, s.y2, kColour);
   // line plots the pixels of do_line without a call per pixel.
   per_unit(state, "ns/px", do_line_pixels());
}

// ---- cercle

constexpr int kXc = 400, kYc = 300, kRadii = 200;

// Radii run from 0 to 199, so the largest circle spans x 201 to 599 and y 101 to 499, clear of
// every edge. The size of the list is a number of calls, repeats included: fuzz_cercle expects 8r
// + 4 calls on 8r distinct pixels from r = 2, so r = 10 adds 84.
const std::vector<unit::Point> &cercle_points() {
   static const std::vector<unit::Point> p = [] {
      unit::PixelRecorder rec(canvas());
      for (int r = 0; r < kRadii; r++)
         cercle(canvas(), kXc, kYc, r, kColour);
      return rec.puts();
   }();
   return p;
}

// The two algorithms may make different numbers of calls for the same radius, which is why the
// results are given both per call and per circle.
double do_circle_calls() {
   counted_calls = 0;
   for (int r = 0; r < kRadii; r++)
      do_circle(canvas(), kXc, kYc, r, kColour, count_callback);
   return counted_calls;
}

void BM_cercle(benchmark::State &state) {
   BITMAP *bmp = canvas();
   for (auto _ : state)
      for (int r = 0; r < kRadii; r++)
         cercle(bmp, kXc, kYc, r, kColour);
   per_unit(state, "ns/call", double(cercle_points().size()));
   per_unit(state, "ns/circle", kRadii);
}

void BM_cercle_bare(benchmark::State &state) {
   bare_put(state, cercle_points(), "ns/call");
   per_unit(state, "ns/circle", kRadii);
}

void BM_do_circle(benchmark::State &state) {
   BITMAP *bmp = canvas();
   for (auto _ : state)
      for (int r = 0; r < kRadii; r++)
         do_circle(bmp, kXc, kYc, r, kColour, put_callback);
   per_unit(state, "ns/call", do_circle_calls());
   per_unit(state, "ns/circle", kRadii);
}

void BM_circle(benchmark::State &state) {
   BITMAP *bmp = canvas();
   for (auto _ : state)
      for (int r = 0; r < kRadii; r++)
         circle(bmp, kXc, kYc, r, kColour);
   // circle plots the points of do_circle without a call per point.
   per_unit(state, "ns/call", do_circle_calls());
   per_unit(state, "ns/circle", kRadii);
}

// ---- contour

constexpr int kShape = 7;

// Both corners are included: 10, 299 to 12, 301 fills 3 x 3 pixels, and equal corners would fill
// one.
void block(BITMAP *bmp, int x1, int y1, int x2, int y2) {
   rectfill(bmp, x1, y1, x2, y2, kShape);
}

void random_triangles(BITMAP *bmp) {
   std::mt19937 gen(7);
   std::uniform_int_distribution<int> x(0, kW - 1), y(0, kH - 1), c(1, 255);
   for (int i = 0; i < 40; i++) {
      // Separate declarators draw from gen in a fixed order. Passed straight as arguments to
      // triangle, the draws could happen in any order and the picture would depend on the
      // compiler.
      const int x1 = x(gen), y1 = y(gen), x2 = x(gen), y2 = y(gen), x3 = x(gen), y3 = y(gen);
      triangle(bmp, x1, y1, x2, y2, x3, y3, c(gen));
   }
}

struct Picture {
   const char *name;
   std::function<void(BITMAP *)> draw;
   bool walked_before = false; // timed on a picture one walk has painted
};

// Walks start from row 300. 04_empty has no shape at all, and 05_block_at_top covers only rows 0
// to 100, so that row misses it. The index in this list identifies a picture in walk and in the
// benchmark names.
const std::vector<Picture> &pictures() {
   static const std::vector<Picture> p = {
       {"01_square_3x3", [](BITMAP *b) { block(b, 10, 299, 12, 301); }},
       {"02_hline", [](BITMAP *b) { block(b, 100, 300, 104, 300); }},
       {"03_vline", [](BITMAP *b) { block(b, 50, 250, 50, 350); }},
       {"04_empty", [](BITMAP *) {}},
       {"05_block_at_top", [](BITMAP *b) { block(b, 300, 0, 400, 100); }},
       {"06_block_at_left", [](BITMAP *b) { block(b, 0, 290, 20, 310); }},
       {"07_vline_to_bottom", [](BITMAP *b) { block(b, 50, 250, 50, 599); }},
       {"08_rect_to_bottom", [](BITMAP *b) { block(b, 100, 250, 200, 599); }},
       {"09_lone_pixel", [](BITMAP *b) { putpixel(b, 400, 300, kShape); }},
       {"10_walked_again", [](BITMAP *b) { block(b, 100, 250, 200, 599); }, true},
       {"random_triangles", random_triangles},
   };
   return p;
}

// The picture drawn afresh, and the start the row scan finds on it.
struct Start {
   int x, y;
};
// Overwrites the shared canvas, so call it right before the walk that needs the picture. The start
// is found before the optional first walk, which paints in 8 over the shape's 7.
Start prepare(const Picture &pic) {
   BITMAP *bmp = canvas();
   clear_bitmap(bmp);
   pic.draw(bmp);
   int x = 0;
   // The bound ends the scan at kW when the row holds no shape.
   while (x < kW && endehors(bmp, x, kH / 2))
      x++;
   if (pic.walked_before)
      contour(bmp, x, kH / 2, 4, kShape + 1);
   return {x, kH / 2};
}

struct Walk {
   std::vector<unit::Point> gets, puts;
};
// The first call for a picture redraws the canvas and paints a walk on it; later calls only look
// up the result. The returned reference stays valid as more pictures are added, because map
// entries do not move.
const Walk &walk(size_t i) {
   static std::map<size_t, Walk> walks;
   auto it = walks.find(i);
   if (it == walks.end()) {
      const Start s = prepare(pictures()[i]);
      unit::PixelRecorder rec(canvas());
      contour(canvas(), s.x, s.y, 4, kShape + 2);
      it = walks.emplace(i, Walk{rec.gets(), rec.puts()}).first;
   }
   return it->second;
}

std::string contour_name(const char *what, size_t i) {
   return std::string(what) + "/" + pictures()[i].name;
}

void BM_contour(benchmark::State &state, size_t i) {
   // Must come before prepare: a first call to walk leaves its own painted outline on the canvas.
   const double steps = double(walk(i).puts.size());
   const Start s = prepare(pictures()[i]);
   BITMAP *bmp = canvas();
   int colour = kShape + 2;
   for (auto _ : state) {
      contour(bmp, s.x, s.y, 4, colour);
      // Alternates between 9 and 8, so each pass writes a new value and neither is the cleared 0.
      colour ^= 1; // painting never changes the path
   }
   per_unit(state, "ns/step", steps);
}

void BM_contour_getpixel(benchmark::State &state, size_t i) {
   const Walk &w = walk(i);
   prepare(pictures()[i]);
   BITMAP *bmp = canvas();
   for (auto _ : state) {
      int sum = 0;
      // Replays the reads of the recorded walk in their order. The sum is handed to DoNotOptimize
      // so that the reads cannot be dropped.
      for (const unit::Point &p : w.gets)
         sum += getpixel(bmp, p.x, p.y);
      benchmark::DoNotOptimize(sum);
   }
   // Divided by the painted positions, not by the reads, so this figure and the putpixel one add
   // up to a cost comparable with contour's.
   per_unit(state, "ns/step", double(w.puts.size()));
}

void BM_contour_putpixel(benchmark::State &state, size_t i) {
   const Walk &w = walk(i);
   prepare(pictures()[i]);
   bare_put(state, w.puts, "ns/step");
}

// ---- in_triangle, collision_rect

constexpr size_t kTable = 4096;

void BM_in_triangle(benchmark::State &state) {
   struct In {
      int px, py, x1, y1, x2, y2, x3, y3;
   };
   std::mt19937 gen(11);
   std::uniform_int_distribution<int> x(0, kW - 1), y(0, kH - 1);
   std::vector<In> table(kTable);
   for (In &t : table)
      t = {x(gen), y(gen), x(gen), y(gen), x(gen), y(gen), x(gen), y(gen)};
   for (auto _ : state) {
      // Summing the results and keeping the sum forces every call to be made.
      int hits = 0;
      for (const In &t : table)
         hits += in_triangle(t.px, t.py, t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
      benchmark::DoNotOptimize(hits);
   }
   per_unit(state, "ns/call", kTable);
}

void BM_collision_rect(benchmark::State &state) {
   std::mt19937 gen(13);
   std::uniform_int_distribution<int> x(0, kW - 1), y(0, kH - 1), e(0, 299);
   // One extra entry, since call k compares entries k and k + 1: the last, k = 4095, reads entry
   // 4096. The struct keyword is needed because Allegro also has a function named rect.
   std::vector<struct rect> table(kTable + 1);
   for (struct rect &r : table)
      r = {x(gen), y(gen), e(gen), e(gen)};
   for (auto _ : state) {
      int hits = 0;
      for (size_t k = 0; k < kTable; k++)
         hits += collision_rect(&table[k], &table[k + 1]);
      benchmark::DoNotOptimize(hits);
   }
   per_unit(state, "ns/call", kTable);
}

// ---- the table of ratios

// Keeps the real time per iteration of every benchmark (the fastest of the
// repetitions when repeated: on a shared machine noise only ever adds time)
// besides printing as usual.
class Collector : public benchmark::ConsoleReporter {
 public:
   void ReportRuns(const std::vector<Run> &runs) override {
      for (const Run &r : runs) {
         // The registered name, without the suffixes that repetitions add, so ns can look it up by
         // the string given to RegisterBenchmark.
         const std::string name = r.run_name.function_name;
         if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
            median_[name] = r.GetAdjustedRealTime();
         else if (r.run_type == Run::RT_Iteration)
            single_[name] = r.GetAdjustedRealTime();
      }
      ConsoleReporter::ReportRuns(runs);
   }
   // Nanoseconds per iteration, or a negative value when not run.
   double ns(const std::string &name) const {
      // The statistic from the repetitions wins over a single run, whose entry holds just the last
      // one reported.
      auto m = median_.find(name);
      if (m != median_.end())
         return m->second;
      auto s = single_.find(name);
      return s != single_.end() ? s->second : -1;
   }

 private:
   // median_ holds the "min" aggregate registered in main; single_ holds plain runs.
   std::map<std::string, double> median_, single_;
};

// A negative ratio means a side was not run and prints as a dash. The goal is only printed beside
// the figure and does not affect the exit status.
void row(const char *what, double ratio, const char *goal) {
   if (ratio < 0)
      printf("%-44s %8s   %s\n", what, "-", goal);
   else
      printf("%-44s %8.3f   %s\n", what, ratio, goal);
}

// Each time is divided by its own unit count first: 3000 ns over 1000 units against 4000 ns over
// 2000 is 3 / 2 = 1.5. A missing side, or a peer time of zero, gives -1 instead of a division.
double ratio(const Collector &c, const std::string &a, double units_a, const std::string &b,
             double units_b) {
   const double ta = c.ns(a), tb = c.ns(b);
   if (ta < 0 || tb <= 0)
      return -1;
   return (ta / units_a) / (tb / units_b);
}

void print_ratios(const Collector &c) {
   // The counts are worked out here even when a filter skipped the benchmarks, so the library must
   // still be running.
   const double px = double(droite_pixels().size());
   const double line_px = do_line_pixels();
   const double calls = double(cercle_points().size());
   const double circle_calls = do_circle_calls();

   printf("\n== ratios: kernels (time per unit / the peer's)\n");
   row("droite / bare putpixel, per pixel", ratio(c, "droite", px, "droite_bare", px), "<= 1.05");
   row("droite / do_line+putpixel, per pixel", ratio(c, "droite", px, "do_line", line_px),
       "<= 1.0");
   row("droite / line, per pixel", ratio(c, "droite", px, "line", line_px), "(line ahead)");
   row("cercle / bare putpixel, per call", ratio(c, "cercle", calls, "cercle_bare", calls),
       "<= 1.05");
   row("cercle / do_circle+putpixel, per call",
       ratio(c, "cercle", calls, "do_circle", circle_calls), "<= 1.0");
   row("cercle / circle, per call", ratio(c, "cercle", calls, "circle", circle_calls), "");
   // Both sides draw the same 200 circles per iteration, so the count cancels and 1 will do.
   row("cercle / do_circle+putpixel, per circle", ratio(c, "cercle", 1, "do_circle", 1), "");
   row("cercle / circle, per circle", ratio(c, "cercle", 1, "circle", 1), "");
   for (size_t i = 0; i < pictures().size(); i++) {
      const double walk_ns = c.ns(contour_name("contour", i));
      const double get_ns = c.ns(contour_name("contour_getpixel", i));
      const double put_ns = c.ns(contour_name("contour_putpixel", i));
      const std::string what = "contour " + std::string(pictures()[i].name) + " / calls";
      // All three times cover the same walk, so no unit count is needed: 1100 ns against 800 + 200
      // gives 1.1. If one of them is missing the row shows a dash.
      row(what.c_str(), walk_ns < 0 || get_ns < 0 || put_ns < 0 ? -1 : walk_ns / (get_ns + put_ns),
          "<= 1.1");
   }
   const double tri = c.ns("in_triangle"), col = c.ns("collision_rect");
   // Prints 0.00 when the benchmark was not run; otherwise 40960 ns per iteration becomes 10.00 ns
   // per call.
   printf("%-44s %8.2f ns\n", "in_triangle per call", tri < 0 ? 0 : tri / kTable);
   printf("%-44s %8.2f ns\n", "collision_rect per call", col < 0 ? 0 : col / kTable);
}

} // namespace

int main(int argc, char **argv) {
   benchmark::Initialize(&argc, argv);
   if (benchmark::ReportUnrecognizedArguments(argc, argv))
      return 2;
   // Every benchmark also reports the fastest of its repetitions.
   auto add = [](benchmark::internal::Benchmark *b) {
      // The name "min" is what Collector::ReportRuns looks for; renaming it here alone would make
      // the table fall back to single runs.
      b->ComputeStatistics("min", [](const std::vector<double> &v) {
         return *std::min_element(v.begin(), v.end());
      });
   };
   // Has to succeed before the benchmarks run, since they create the canvas.
   if (!unit::start_headless()) {
      fprintf(stderr, "install_allegro(SYSTEM_NONE) failed\n");
      return 1;
   }

   add(benchmark::RegisterBenchmark("droite", BM_droite));
   add(benchmark::RegisterBenchmark("droite_bare", BM_droite_bare));
   add(benchmark::RegisterBenchmark("do_line", BM_do_line));
   add(benchmark::RegisterBenchmark("line", BM_line));
   add(benchmark::RegisterBenchmark("cercle", BM_cercle));
   add(benchmark::RegisterBenchmark("cercle_bare", BM_cercle_bare));
   add(benchmark::RegisterBenchmark("do_circle", BM_do_circle));
   add(benchmark::RegisterBenchmark("circle", BM_circle));
   for (size_t i = 0; i < pictures().size(); i++) {
      // The index is stored with the benchmark and passed to BM_contour on each run. print_ratios
      // rebuilds the same names through contour_name.
      add(benchmark::RegisterBenchmark(contour_name("contour", i).c_str(), BM_contour, i));
      add(benchmark::RegisterBenchmark(contour_name("contour_getpixel", i).c_str(),
                                       BM_contour_getpixel, i));
      add(benchmark::RegisterBenchmark(contour_name("contour_putpixel", i).c_str(),
                                       BM_contour_putpixel, i));
   }
   add(benchmark::RegisterBenchmark("in_triangle", BM_in_triangle));
   add(benchmark::RegisterBenchmark("collision_rect", BM_collision_rect));

   Collector collector;
   // Passing the collector replaces the default console reporter, so it prints the results as well
   // as storing them for print_ratios.
   benchmark::RunSpecifiedBenchmarks(&collector);
   print_ratios(collector);
   benchmark::Shutdown();
   return 0;
}
