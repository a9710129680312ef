#include "console/program_end.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "console/channel.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/messages.h"

// The first byte of the program's image, placed by the linker: where the program was loaded.
extern "C" char __executable_start;

namespace console {
namespace {

constexpr int kPauseOuter = 200;
constexpr int kPauseInner = 1000;

// Memory may have run out: what cannot be shown now is lost, and the end goes on regardless.
void PresentIfPossible(Console& console) {
    try {
        console.present();
    } catch (const std::bad_alloc&) {
    }
}

// The report goes out in pieces, so that writing it needs no memory of its own.
void WriteReport(int number) {
    Console& console = TheConsole();
    try {
        console.beginPlainOutput();
        for (std::string_view piece :
             {kLineEnd, ErrorText(number), kReportIn, kReportModule, kModuleName, kReportAtAddress})
            console.writePlain(piece);
        console.writePlain(ReportAddress(LastCallSite()));
        console.writePlain(kLineEnd);
    } catch (const std::bad_alloc&) {
    }
    PresentIfPossible(console);
}

// A pause that really runs, so that keys pressed while the wait prompt appears do not count.
void BusyPause() {
    for (int outer = 0; outer < kPauseOuter; ++outer) {
        volatile int inner = 0;
        while (inner < kPauseInner) inner = inner + 1;
    }
}

void WaitForKey(Console& console) {
    console.writePlain(kLineEnd);
    console.writePlain(kHitAnyKey);
    PresentIfPossible(console);
    BusyPause();
    console.host.discardTypedAhead();
    console.host.readKey();
    console.writePlain(kLineEnd);
}

void CloseChannelsReportingFailures(EndCause& cause) {
    for (;;) {
        try {
            CloseAllChannels();
            return;
        } catch (const RunTimeFailure& failure) {
            // The channel that failed is free now, so the next pass gets further.
            WriteReport(failure.number);
            cause = EndCause::Error;
        }
    }
}

[[noreturn]] void ExitProgram(EndCause cause) {
    Console& console = TheConsole();
    CloseChannelsReportingFailures(cause);
    try {
        if (cause != EndCause::None && console.host.inputIsConsole() &&
            console.host.outputIsConsole()) {
            WaitForKey(console);
        }
        if (console.screen.legendOn()) console.screen.toggleKeyLegend();
    } catch (const std::bad_alloc&) {
    }
    PresentIfPossible(console);
    TextScreen& screen = console.screen;
    try {
        console.host.restore(screen.row(), std::min(screen.col(), screen.width()));
    } catch (const std::bad_alloc&) {
    }
    std::exit(0);
}

}  // namespace

std::string ReportAddress(const void* callSite) {
    auto base = reinterpret_cast<std::uintptr_t>(&__executable_start);
    auto site = reinterpret_cast<std::uintptr_t>(callSite);
    unsigned segment = static_cast<unsigned>((base >> 12) & 0xFFFF);
    unsigned offset = static_cast<unsigned>((site - base) & 0xFFFF);
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
    return text;
}

void UserBreak() {
    Console& console = TheConsole();
    console.host.discardTypedAhead();
    console.beginPlainOutput();
    console.writePlain(kBreak);
    throw ProgramEnd{EndCause::Break};
}

void RunProgram(void (*body)()) {
    EndCause cause = EndCause::None;
    try {
        body();
    } catch (const RunTimeFailure& failure) {
        WriteReport(failure.number);
        cause = EndCause::Error;
    } catch (const ProgramEnd& end) {
        cause = end.cause;
    } catch (const std::bad_alloc&) {
        WriteReport(kOutOfMemory);
        cause = EndCause::Error;
    }
    ExitProgram(cause);
}

}  // namespace console
