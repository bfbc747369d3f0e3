#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/fuzz/Death.h"
#include "tests/fuzz/Judge.h"

namespace {

using fuzz::TEnd;
using fuzz::TKind;

TEnd FaultAt(const char* module, std::uint64_t offset, DWORD code) {
    TEnd end;
    end.kind = TKind::Fault;
    end.code = code;
    end.dropped = true;
    end.place.module = module;
    end.place.offset = offset;
    return end;
}
const TEnd kGdi = FaultAt("gdi32.dll", 0x48b39, 0xc0000005);
const TEnd kDivision = FaultAt("comctl32.dll", 0x22f4b, 0xc0000094);

bool Holds(const std::vector<int>& sent, int message) {
    return std::find(sent.begin(), sent.end(), message) != sent.end();
}

// Two programs as the judge sees them, each a rule over the messages it is sent: velmora dies at
// gdi32 of the ones it needs; the window by hand dies first of any of `masks` (a fault velmora's
// layer refuses), else at gdi32 where `theyShare`.
struct TPrograms {
    std::vector<int> needs;
    std::vector<int> masks;
    bool theyShare = true;
    int velmoraEvery = 1;  // velmora dies of them only on every this many tries (its death takes a moment)
    int tries = 0, velmoraTries = 0;

    std::optional<TEnd> EndOf(const std::wstring& exe, const std::vector<int>& sent) {
        ++tries;
        const bool fatal = std::all_of(needs.begin(), needs.end(), [&](int i) { return Holds(sent, i); });
        if (exe == L"velmora")
            return fatal && ++velmoraTries % velmoraEvery == 0 ? std::optional<TEnd>(kGdi) : std::nullopt;
        if (std::any_of(masks.begin(), masks.end(), [&](int i) { return Holds(sent, i); })) return kDivision;
        return fatal && theyShare ? std::optional<TEnd>(kGdi) : std::nullopt;
    }
};

TEST(Unmask, TakesOutWhatTheWindowByHandDiedOfFirst) {
    struct TCase {
        const char* name;
        TPrograms programs;
        std::vector<int> culprits;
        std::vector<int> left, taken;
        bool same;
        bool diesAnotherWay;
        bool byPlace = false;  // a death that did not come again: velmora is not asked
    };
    const std::vector<TCase> cases = {
        {"one that masks", {{10, 20, 30}, {15}}, {10, 15, 20, 30}, {10, 20, 30}, {15}, true, false},
        {"two that mask", {{10, 20, 30}, {15, 25}}, {10, 15, 20, 25, 30}, {10, 20, 30}, {15, 25}, true, false},
        {"the first of them masks", {{20, 30}, {10}}, {10, 20, 30}, {20, 30}, {10}, true, false},
        // Velmora needs it too: it stays, and so does the other death.
        {"one velmora needs", {{10, 15, 20, 30}, {15}}, {10, 15, 20, 30}, {10, 15, 20, 30}, {}, false, true},
        // Unmasked, the window by hand survives: the judge goes on with what is left.
        {"one that masks, then it survives",
         {{10, 20, 30}, {15}, false},
         {10, 15, 20, 30},
         {10, 20, 30},
         {15},
         false,
         false},
        // One death the same way without it is enough to show velmora does not need it.
        {"one that masks, velmora dying one time in two",
         {{10, 20, 30}, {15}, true, 2},
         {10, 15, 20, 30},
         {10, 20, 30},
         {15},
         true,
         false},
        {"one velmora needs, judged by its place",
         {{10, 15, 20, 30}, {15}},
         {10, 15, 20, 30},
         {10, 20, 30},
         {15},
         false,
         false,
         true},
        {"more than three that mask",
         {{10, 20}, {11, 12, 13, 14}},
         {10, 11, 12, 13, 14, 20},
         {10, 14, 20},
         {11, 12, 13},
         false,
         true},
    };
    for (const TCase& c : cases) {
        TPrograms programs = c.programs;
        const fuzz::TUnmasked unmasked = fuzz::Unmask(
            [&](const std::wstring& exe, const std::vector<int>& sent) { return programs.EndOf(exe, sent); },
            c.byPlace ? L"" : L"velmora", L"byhand", c.culprits, kGdi, kDivision);
        EXPECT_EQ(unmasked.culprits, c.left) << c.name;
        EXPECT_EQ(unmasked.taken, c.taken) << c.name;
        EXPECT_EQ(unmasked.same, c.same) << c.name;
        EXPECT_EQ(unmasked.other.has_value(), c.diesAnotherWay) << c.name;
        if (unmasked.other) {
            EXPECT_EQ(fuzz::Signature(*unmasked.other), fuzz::Signature(kDivision)) << c.name;
        }
        // A bisection each round, two tries of velmora and three windows by hand: never one try a message.
        EXPECT_LE(programs.tries, 3 * (3 + 2 + 3)) << c.name;
    }
}

// A spinning thread is caught wherever its loop is: the same hang is the one in the same control.
TEST(Signature, KnowsAHangByItsControl) {
    TEnd gdi, kernelbase, other;
    gdi.kind = kernelbase.kind = other.kind = TKind::Hang;
    gdi.place.module = "gdi32.dll";
    kernelbase.place.module = other.place.module = "kernelbase.dll";
    gdi.control = kernelbase.control = 7;
    other.control = 8;
    EXPECT_EQ(fuzz::Signature(gdi), fuzz::Signature(kernelbase));
    EXPECT_NE(fuzz::Signature(kernelbase), fuzz::Signature(other));
}

// Shared means the same place: a fault is known by its code, module and offset, in any process
// wherever the module was loaded, and a signature holds no address outside a module (a call to a
// freed block is known by its caller; a corrupted heap by the block's allocation), so that delta
// debugging on fresh processes, whose heaps lie elsewhere, finds the same death again.
TEST(Signature, KnowsADeathByItsPlaceAndNeverByAHeapAddress) {
    auto fault = [](const char* module, std::uint64_t offset, std::uint64_t address, bool called = false) {
        TEnd end = FaultAt(module, offset, 0xc0000005);
        end.place.address = address;
        end.place.called = called;
        return end;
    };
    auto heap = [](DWORD error, std::uint64_t offset) {
        TEnd end;
        end.kind = TKind::Heap;
        end.code = error;
        end.place = {"Velmora.exe", offset, 0x140000000 + offset, false};
        return end;
    };
    const struct {
        const char* what;
        TEnd a, b;
        bool same;
    } cases[] = {
        {"the same place, the module loaded elsewhere", fault("gdi32.dll", 0x48b39, 0x7b048b39),
         fault("gdi32.dll", 0x48b39, 0x6b048b39), true},
        {"another offset in the module", fault("gdi32.dll", 0x48b39, 0), fault("gdi32.dll", 0x1234, 0), false},
        {"the same offset in another module", fault("gdi32.dll", 0x48b39, 0), fault("user32.dll", 0x48b39, 0), false},
        {"another code at the place", fault("gdi32.dll", 0x48b39, 0), FaultAt("gdi32.dll", 0x48b39, 0xc0000094), false},
        {"a call to a freed block, from the same caller", fault("Velmora.exe", 0x1755, 0xcd4da0, true),
         fault("Velmora.exe", 0x1755, 0x37c250, true), true},
        {"from another caller", fault("Velmora.exe", 0x1755, 0xcd4da0, true),
         fault("Velmora.exe", 0x2000, 0xcd4da0, true), false},
        {"a fault in no module, at two heap addresses", fault("", 0, 0xcd4da0), fault("", 0, 0x37c250), true},
        {"a corrupted heap, the same block", heap(1, 0x1780), heap(1, 0x1780), true},
        {"another error on that block", heap(1, 0x1780), heap(3, 0x1780), false},
        {"a block allocated elsewhere", heap(1, 0x1780), heap(1, 0x2000), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fuzz::Signature(c.a) == fuzz::Signature(c.b), c.same)
            << c.what << ": " << fuzz::Signature(c.a) << " and " << fuzz::Signature(c.b);
}

}  // namespace
