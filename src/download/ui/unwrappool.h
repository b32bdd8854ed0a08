// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <array>
#include <functional>

class UnwrapWindow;

// The pool of unpacker windows, created on first use. A request takes the first
// window that is not shown; with all of them shown it does nothing.
class UnwrapPool : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPoolSize = 20;

    explicit UnwrapPool(QObject* parent = nullptr);
    ~UnwrapPool() override;

    // Starts expanding `archivePath` in a free window and returns that window (its
    // finished() tells when the expansion has ended), or nullptr when none is free.
    UnwrapWindow* expand(const QString& archivePath, const QString& saveFolder);

    // The window at `index`, or nullptr when it has not been created yet.
    UnwrapWindow* window(int index) const;

    // How the windows' captions read in the program's language; as they are by default.
    std::function<QString(const QString&)> translate = [](const QString& text) { return text; };

private:
    std::array<UnwrapWindow*, kPoolSize> m_windows{};
};
