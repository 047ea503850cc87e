// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "platform_start.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// Holds Qt's messages back from Begin to End, then replays them in order to the handler that was
// there before; a fatal one ends the process at once, with one line on stderr chosen by what was
// held. The mutex guards the held list, as Qt can log from several threads.
struct Message {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler previous = nullptr;
std::mutex mutex;
std::vector<Message> held;

void Collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard lock(mutex);
    if (type == QtFatalMsg) {
        bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        bool noWaylandPlugin = false;
        for (const Message& m : held) {
            noDisplay |= m.text.contains(QLatin1String("connect to display"))
                || m.text.startsWith(QLatin1String("Failed to create wl_display"));
            noWaylandPlugin |= m.text.startsWith(QLatin1String("Could not find the Qt platform plugin \"wayland"));
        }
        // Tested first: a missing plugin outranks a failed display, even when both were noted.
        if (noWaylandPlugin)
            std::fprintf(stderr, "%s\n", PlatformStart::NoWaylandPluginText);
        else if (noDisplay)
            std::fprintf(stderr, "%s\n", PlatformStart::NoDisplayText);
        else
            std::fprintf(stderr, "lumarek: %s\n", qPrintable(text.section(QLatin1Char('\n'), 0, 0)));
        std::fflush(stderr);
        // Returning would let Qt abort; _Exit runs no exit handlers and may not flush streams,
        // hence the flush before it.
        std::_Exit(1);
    }
    held.push_back({type, QByteArray(context.category ? context.category : "default"), text});
}

} // namespace

void PlatformStart::Begin() { previous = qInstallMessageHandler(Collect); }

void PlatformStart::End()
{
    // Restored before the replay, or each message would land in Collect again.
    qInstallMessageHandler(previous);
    std::vector<Message> messages;
    {
        const std::lock_guard lock(mutex);
        messages.swap(held);
    }
    for (const Message& m : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
}
