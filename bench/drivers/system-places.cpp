// The System Data places of this machine, measured as a scan measures them
// (as this user, without the helper, snapshots included).
//
//   korvane-bench-system-places           measures; prints the bytes named
//   korvane-bench-system-places --paths   prints the places' paths, one a
//                                         line, for du over the same places

#include "system/SystemDataPlaces.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace korvane;
    const char* home = std::getenv("HOME");
    const SystemDataPlaces places =
        SystemDataPlaces::live(home != nullptr ? home : "/", ::getuid(), {}, {});
    const Date now = Date::fromSecondsSince1970(static_cast<double>(std::time(nullptr)));
    if (argc > 1 && std::string_view(argv[1]) == "--paths") {
        SystemPlaces::Root root = places.root;
        root.now = now;
        for (const SystemPlaces::Place& place : SystemPlaces::places) {
            for (const SystemPlaces::Piece& piece : SystemPlaces::measure(place, root).pieces) {
                if (!places.onVolume || places.onVolume(piece.path)) {
                    std::printf("%s\n", piece.path.c_str());
                }
            }
        }
        return 0;
    }
    const SystemDataPlaces::Result result = places.measure({}, now);
    long long named = 0;
    for (const auto& [id, figure] : result.places) {
        named += figure.bytes.value_or(0);
    }
    std::printf("%lld bytes in %zu places\n", named, result.places.size());
    return 0;
}
