#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: the one application object, prompts that
// answer without a user, clocks that make every run repeatable, and a way to
// report a broken property as a finding.

// Makes the application (offscreen), the prompts and the start values. Called
// from LLVMFuzzerInitialize.
void initFuzzing(int* argc, char*** argv);

// The values the application value dialog is answered with.
void setFuzzAppValues(const QString& values);

// Ends the run as a finding, naming the property that failed.
[[noreturn]] void fuzzFailure(const char* property, const QString& detail = QString());

// Fails when a report shows a number that is not finite ("nan" or "inf", as
// the toolkit writes them). The line that echoes the application values is
// passed over: they are the user's characters.
void checkFiniteNumbers(const QString& report, const char* property);

// Fails when text holds half of a character outside the Basic Multilingual
// Plane without its other half: no file can hold it, and saving writes "?".
void checkWholeCharacters(const QString& text, const char* property);

// The input's bytes.
inline QByteArray inputBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

#endif
