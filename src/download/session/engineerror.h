// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The numbers and descriptions a failed start-up shows in its error box ("Error N").
enum class EngineError : int
{
    TypeMismatch = 13,          // a setting or size text that is no number
    FileNotFound = 53,          // the information file could not be read
    DeviceIo = 57,              // the existing local file could not be read for the resume check
    PathFileAccess = 75,        // the too-small local file could not be deleted
    InvalidPropertyValue = 380, // a check box state other than 0, 1 or 2
};

inline QString EngineErrorText(EngineError error)
{
    switch (error) {
    case EngineError::TypeMismatch:
        return QStringLiteral("Type mismatch");
    case EngineError::FileNotFound:
        return QStringLiteral("File not found");
    case EngineError::DeviceIo:
        return QStringLiteral("Device I/O error");
    case EngineError::PathFileAccess:
        return QStringLiteral("Path/File access error");
    case EngineError::InvalidPropertyValue:
        return QStringLiteral("Invalid property value");
    }
    return QString();
}
