#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Splits a payload into its fields from the front. Words end at the next blank;
// quoted fields drop their first character (the opening quote) and end at the next
// double quote, and the rest then begins after that quote and the character after it.
// A field missing because the payload is too short comes out empty.
class PayloadFields
{
public:
    explicit PayloadFields(QByteArrayView payload) : m_rest(payload) {}

    QByteArray word();
    QByteArray quoted();
    void skipWord();
    // Everything that has not been read yet.
    QByteArray rest() const { return m_rest.toByteArray(); }

private:
    QByteArrayView takeWord();
    QByteArrayView m_rest;
};
