// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sway_ipc.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <cstdint>

#ifdef Q_OS_LINUX
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

void TellSway(const QString& command)
{
#ifdef Q_OS_LINUX
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return;
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int sway = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sway < 0)
        return;
    if (::connect(sway, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const QByteArray text = command.toUtf8();
        // i3's message: magic, length, type 0 (a command), in the machine's byte order.
        const std::uint32_t header[2] = {std::uint32_t(text.size()), 0};
        QByteArray message("i3-ipc");
        message.append(reinterpret_cast<const char*>(header), sizeof header).append(text);
        // sway drops a command whose sender has hung up: its answer is awaited.
        pollfd answer{sway, POLLIN, 0};
        if (::send(sway, message.constData(), std::size_t(message.size()), MSG_NOSIGNAL) == message.size())
            (void)::poll(&answer, 1, 500);
    }
    ::close(sway);
#else
    (void)command;
#endif
}

QString SwayCriteria(const QWidget& window)
{
    return QStringLiteral("[pid=%1 title=\"^%2$\"]")
        .arg(QCoreApplication::applicationPid())
        .arg(QRegularExpression::escape(window.windowTitle()));
}
