// A model large enough for a conversion to take a noticeable time.
#ifndef VELLUMARK_TESTS_CLI_LARGE_MODEL_H
#define VELLUMARK_TESTS_CLI_LARGE_MODEL_H

#include <string>

namespace vellumark::testing {

// One object of side x side quads: tens of megabytes to read and over a
// hundred to write, so that there is time to interrupt each step.
inline std::string large_model(int side)
{
    std::string text = "AC3Db\nMATERIAL \"m\" rgb 1 1 1 amb 0 0 0 emis 0 0 0 spec 0 0 0 shi 0 trans 0\n"
                       "OBJECT world\nkids 1\nOBJECT poly\nname \"grid\"\n";
    const int points = side + 1;
    text += "numvert " + std::to_string(points * points) + "\n";
    for (int y = 0; y < points; ++y) {
        for (int x = 0; x < points; ++x) {
            text += std::to_string(x) + ".125 " + std::to_string(y) + ".5 0." + std::to_string((x * y) % 97) + "\n";
        }
    }
    text += "numsurf " + std::to_string(side * side) + "\n";
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int a = y * points + x;
            text += "SURF 0x10\nmat 0\nrefs 4\n" + std::to_string(a) + " 0 0\n" + std::to_string(a + 1) + " 1 0\n" +
                    std::to_string(a + points + 1) + " 1 1\n" + std::to_string(a + points) + " 0 1\n";
        }
    }
    return text + "kids 0\n";
}

}  // namespace vellumark::testing

#endif
