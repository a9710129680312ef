// The failing call's offset in a report: taken from the place of the call, which each service
// gets from the compiler as a default argument.
#include "console/call_site.h"

#include <gtest/gtest.h>

#include <string_view>

#include "console/failure.h"
#include "console/text.h"

namespace console {
namespace {

TEST(CallSite, AServiceNotesThePlaceItWasCalledFrom) {
    NoteCallSite(Service::None, {});
    UpperCase(LeftPart(Text("dir"), 2));
    const int line = __LINE__ - 1;
    const NotedCall call = LastCallSite();
    EXPECT_EQ(call.service, Service::UpperCase);
    EXPECT_EQ(call.site.line, line);
    EXPECT_TRUE(std::string_view(call.site.file).ends_with("call_site_test.cpp")) << call.site.file;
}

TEST(CallSite, EachCallHasAnOffsetOfItsOwn) {
    const CallSite site{"prompt/prompt.cpp", 40};
    const std::uint16_t offset = CallOffset(Service::PrintString, site);
    EXPECT_EQ(CallOffset(Service::PrintString, site), offset);  // fixed for the call
    const struct {
        const char* what;
        Service service;
        CallSite site;
    } others[] = {
        {"the next line", Service::PrintString, {"prompt/prompt.cpp", 41}},
        {"another service on the same line", Service::LeftPart, {"prompt/prompt.cpp", 40}},
        {"the last service on the line before",
         Service::CloseAllChannels,
         {"prompt/prompt.cpp", 39}},
        {"the same line of another file", Service::PrintString, {"prompt/format_show.cpp", 40}},
    };
    for (const auto& other : others)
        EXPECT_NE(CallOffset(other.service, other.site), offset) << other.what;
}

// The same source gives the same report wherever it was checked out and built.
TEST(CallSite, TheFileCountsByItsNameAlone) {
    const std::uint16_t offset = CallOffset(Service::CloseChannel, {"format_show.cpp", 52});
    for (const char* file : {"/home/someone/fakecmd/prompt/format_show.cpp",
                             "../../prompt/format_show.cpp", "C:\\src\\prompt\\format_show.cpp"})
        EXPECT_EQ(CallOffset(Service::CloseChannel, {file, 52}), offset) << file;
}

}  // namespace
}  // namespace console
