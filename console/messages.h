// The console's own fixed texts: the run-time errors by number, name and message, and the words
// of the failure report, the break and the wait.
#pragma once

#include <string_view>

namespace console {

// The run-time error numbers, each named after its message.
enum ErrorNumber : int {
    // The numbers have gaps, such as 8 and 12, for which ErrorText gives its fallback text. Zero
    // must stay unused: RunProgram takes a failure number of 0 to mean that nothing failed.
    kSyntaxError = 2,
    kReturnWithoutGosub = 3,
    kOutOfData = 4,
    kIllegalFunctionCall = 5,
    kOverflow = 6,
    // RunProgram also reports this number for a std::bad_alloc that reaches it from the body.
    kOutOfMemory = 7,
    kSubscriptOutOfRange = 9,
    kDuplicateDefinition = 10,
    kDivisionByZero = 11,
    kTypeMismatch = 13,
    kOutOfStringSpace = 14,
    kStringFormulaTooComplex = 16,
    kNoResume = 19,
    kResumeWithoutError = 20,
    kDeviceTimeout = 24,
    kDeviceFault = 25,
    kOutOfPaper = 27,
    kCaseElseExpected = 39,
    kVariableRequired = 40,
    kFieldOverflow = 50,
    kInternalError = 51,
    kBadFileNameOrNumber = 52,
    kFileNotFound = 53,
    kBadFileMode = 54,
    kFileAlreadyOpen = 55,
    kFieldStatementActive = 56,
    kDeviceIoError = 57,
    kFileAlreadyExists = 58,
    kBadRecordLength = 59,
    kDiskFull = 61,
    kInputPastEndOfFile = 62,
    kBadRecordNumber = 63,
    kBadFileName = 64,
    kTooManyFiles = 67,
    kDeviceUnavailable = 68,
    kCommunicationBufferOverflow = 69,
    kPermissionDenied = 70,
    kDiskNotReady = 71,
    kDiskMediaError = 72,
    kAdvancedFeatureUnavailable = 73,
    kRenameAcrossDisks = 74,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
    // This number has a table entry of its own, with the same words that ErrorText gives a number
    // without one.
    kUnprintableError = 255,
};

struct ErrorMessage {
    ErrorNumber number;
    // A view of a string literal, so fetching a message allocates nothing and still works once
    // memory has run out.
    std::string_view text;
};

// Entries are found by number, not by position, so their order is free. A new enumerator needs an
// entry here too, or its report reads "Unprintable error".
inline constexpr ErrorMessage kErrorMessages[] = {
    {kSyntaxError, "Syntax error"},
    {kReturnWithoutGosub, "RETURN without GOSUB"},
    {kOutOfData, "Out of DATA"},
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kSubscriptOutOfRange, "Subscript out of range"},
    {kDuplicateDefinition, "Duplicate definition"},
    {kDivisionByZero, "Division by zero"},
    {kTypeMismatch, "Type mismatch"},
    {kOutOfStringSpace, "Out of string space"},
    {kStringFormulaTooComplex, "String formula too complex"},
    {kNoResume, "No RESUME"},
    {kResumeWithoutError, "RESUME without error"},
    {kDeviceTimeout, "Device timeout"},
    {kDeviceFault, "Device fault"},
    {kOutOfPaper, "Out of paper"},
    {kCaseElseExpected, "CASE ELSE expected"},
    {kVariableRequired, "Variable required"},
    {kFieldOverflow, "FIELD overflow"},
    {kInternalError, "Internal error"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kFieldStatementActive, "FIELD statement active"},
    {kDeviceIoError, "Device I/O error"},
    {kFileAlreadyExists, "File already exists"},
    {kBadRecordLength, "Bad record length"},
    {kDiskFull, "Disk full"},
    {kInputPastEndOfFile, "Input past end of file"},
    {kBadRecordNumber, "Bad record number"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kCommunicationBufferOverflow, "Communication-buffer overflow"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kAdvancedFeatureUnavailable, "Advanced feature unavailable"},
    {kRenameAcrossDisks, "Rename across disks"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
    {kUnprintableError, "Unprintable error"},
};

// The message of run-time error `number`; "Unprintable error" for a number without one.
constexpr std::string_view ErrorText(int number) {
    // A linear search in which the first match wins: 11 passes eight entries and stops at the
    // ninth, "Division by zero".
    for (const ErrorMessage& message : kErrorMessages)
        if (message.number == number) return message.text;
    return "Unprintable error";
}

inline constexpr std::string_view kRedoFromStart = "Redo from start";

// WriteReport joins these pieces around the message and the address, as in "Overflow in module
// FAKECMD  at address 1234:0010". Two blanks follow the module name, because it ends with one and
// the next piece starts with one.
inline constexpr std::string_view kReportIn = " in ";
inline constexpr std::string_view kReportModule = "module ";
inline constexpr std::string_view kModuleName = "FAKECMD ";
inline constexpr std::string_view kReportAtAddress = " at address ";
// UserBreak writes this with no line end on either side; the line end that opens the wait prompt
// moves off its row.
inline constexpr std::string_view kBreak = "*Break*";
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
// Plain output needs both characters: CR alone stays on the row, and LF alone keeps the column.
inline constexpr std::string_view kLineEnd = "\r\n";

}  // namespace console
