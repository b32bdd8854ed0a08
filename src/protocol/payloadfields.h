// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArrayView>

// Splits a payload into its fields from the front. Words end at the next blank;
// quoted fields drop their first character (the opening quote) and end at the next
// double quote, and the rest then begins after that quote and the character after it.
// A field missing because the payload is too short comes out empty. Every field is a
// view into the payload.
class PayloadFields
{
public:
    explicit PayloadFields(QByteArrayView payload) : m_rest(payload) {}

    QByteArrayView word();
    QByteArrayView quoted();
    void skipWord() { word(); }
    // Everything that has not been read yet.
    QByteArrayView rest() const { return m_rest; }

private:
    QByteArrayView m_rest;
};
