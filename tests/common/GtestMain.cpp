// GoogleTest's main, with one rule more: a run must run what it names. Each pattern of
// --gtest_filter must match at least one test (a test renamed would otherwise drop out of every
// filtered run without a word), and a run that runs no test fails. On Windows the program must also
// be as DPI aware as the program it tests.
#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/common/DpiAware.h"
#endif

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// GoogleTest's filter syntax: '*' any run of characters, '?' any one.
bool Matches(const char* pattern, const char* name) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') return Matches(pattern + 1, name) || (*name && Matches(pattern, name + 1));
    return *name && (*pattern == '?' || *pattern == *name) && Matches(pattern + 1, name + 1);
}

// The positive patterns of a filter: those before a '-', split at ':'.
std::vector<std::string> Patterns(const std::string& filter) {
    std::vector<std::string> patterns;
    const std::string positive = filter.substr(0, filter.find('-'));
    for (std::size_t start = 0; start <= positive.size();) {
        const std::size_t end = std::min(positive.find(':', start), positive.size());
        if (end > start) patterns.push_back(positive.substr(start, end - start));
        start = end + 1;
    }
    return patterns;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifdef _WIN32
    if (!testing_support::AsDpiAwareAsTheProgram()) {
        std::fprintf(stderr,
                     "FAILED: this test program lacks the program's DPI awareness (tests/common/TestProgram.rc)\n");
        return 1;
    }
#endif
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    bool unmatched = false;
    for (const std::string& pattern : Patterns(GTEST_FLAG_GET(filter))) {
        bool matched = false;
        for (int i = 0; i < tests.total_test_suite_count() && !matched; ++i) {
            const testing::TestSuite& suite = *tests.GetTestSuite(i);
            for (int j = 0; j < suite.total_test_count() && !matched; ++j)
                matched =
                    Matches(pattern.c_str(), (std::string(suite.name()) + "." + suite.GetTestInfo(j)->name()).c_str());
        }
        if (!matched) {
            std::fprintf(stderr, "FAILED: the filter's pattern \"%s\" matches no test\n", pattern.c_str());
            unmatched = true;
        }
    }
    const int result = RUN_ALL_TESTS();
    if (tests.test_to_run_count() == 0) {
        std::fprintf(stderr, "FAILED: no test ran\n");
        return 1;
    }
    return unmatched ? 1 : result;
}
