/*
 * EveryQuery lists the queries, and TimedAnswers has a forked child put them one by one to the
 * accessible interface through Ask. The child works on its own copy of the test's memory, so the
 * interface pointer holds there too, and each answer comes back through a pipe. Answers stand at
 * their queries' indexes, so the results of two interfaces for one list can be compared entry by
 * entry.
 */
#pragma once

// A screen reader's text queries, each answered in a child process under a deadline, so that
// a query that never returns shows as no answer instead of hanging the test.
#include <QAccessible>
#include <QString>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

struct TAnswer {
    int Start = -1;
    int End = -1;
    QString Text;
    bool operator==(const TAnswer& other) const {
        return Start == other.Start && End == other.End && Text == other.Text;
    }
};

inline std::ostream& operator<<(std::ostream& out, const TAnswer& a) {
    return out << "[" << a.Start << "," << a.End << " '" << a.Text.toStdString() << "']";
}

enum class TQuerySide { Before, At, After };

struct TQuery {
    TQuerySide Side;
    QAccessible::TextBoundaryType Type;
    int Offset;
};

inline const char* SideName(TQuerySide side) {
    return side == TQuerySide::Before ? "before" : side == TQuerySide::At ? "at" : "after";
}

inline const char* TypeName(QAccessible::TextBoundaryType type) {
    switch (type) {
    case QAccessible::CharBoundary:
        return "char";
    case QAccessible::WordBoundary:
        return "word";
    case QAccessible::SentenceBoundary:
        return "sentence";
    case QAccessible::ParagraphBoundary:
        return "paragraph";
    case QAccessible::LineBoundary:
        return "line";
    case QAccessible::NoBoundary:
        return "none";
    }
    return "?";
}

inline TAnswer Ask(QAccessibleTextInterface* text, const TQuery& q) {
    TAnswer a;
    // An offset that the interface leaves unwritten shows as -9, apart from the -1 that a TAnswer
    // starts with.
    a.Start = a.End = -9;
    switch (q.Side) {
    case TQuerySide::Before:
        a.Text = text->textBeforeOffset(q.Offset, q.Type, &a.Start, &a.End);
        break;
    case TQuerySide::At:
        a.Text = text->textAtOffset(q.Offset, q.Type, &a.Start, &a.End);
        break;
    case TQuerySide::After:
        a.Text = text->textAfterOffset(q.Offset, q.Type, &a.Start, &a.End);
        break;
    }
    return a;
}

namespace TimedDetail {

// A pipe may hand over fewer bytes than asked, hence the loop. The deadline starts anew at each
// poll, so it limits the wait for the next bytes, not the whole read. False on a timeout, an error
// or the pipe's end, with data perhaps partly filled.
inline bool ReadAll(int fd, void* data, std::size_t size, int deadlineMs) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, deadlineMs) <= 0)
            return false;
        const ssize_t got = read(fd, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

inline void WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = write(fd, bytes, size);
        if (put <= 0)
            _exit(1);
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
}

} // namespace TimedDetail

// The answers to the queries in order, none where one took longer than deadlineMs: a child
// process answers them one after another; one that overruns is killed and the next child
// goes on after the query it hung on.
inline std::vector<std::optional<TAnswer>>
TimedAnswers(QAccessibleTextInterface* text, const std::vector<TQuery>& queries, int deadlineMs) {
    std::vector<std::optional<TAnswer>> answers(queries.size());
    std::size_t next = 0;
    while (next < queries.size()) {
        int ends[2];
        if (pipe(ends) != 0)
            return answers;
        const pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            // The answers carry no index: the parent pairs them by order, so both sides must start
            // at the same next.
            for (std::size_t i = next; i < queries.size(); ++i) {
                const TAnswer a = Ask(text, queries[i]);
                const QByteArray utf8 = a.Text.toUtf8();
                // The third number counts UTF-8 bytes, not characters: "é" gives 2.
                const std::int32_t head[3] = {a.Start, a.End,
                                              static_cast<std::int32_t>(utf8.size())};
                TimedDetail::WriteAll(ends[1], head, sizeof head);
                TimedDetail::WriteAll(ends[1], utf8.constData(),
                                      static_cast<std::size_t>(utf8.size()));
            }
            // Unlike exit, this runs no exit handlers and flushes no stdio buffers copied from the
            // test, whose output could otherwise appear twice.
            _exit(0);
        }
        // While the parent held this end open, a child's death would not show as the pipe's end,
        // only as a timeout.
        close(ends[1]);
        for (; next < queries.size(); ++next) {
            std::int32_t head[3];
            if (!TimedDetail::ReadAll(ends[0], head, sizeof head, deadlineMs))
                break;
            QByteArray utf8(head[2], Qt::Uninitialized);
            if (head[2] > 0 && !TimedDetail::ReadAll(ends[0], utf8.data(),
                                                     static_cast<std::size_t>(head[2]), deadlineMs))
                break;
            // Set only once header and text are whole, so an answer cut off midway stays empty.
            answers[next] = TAnswer{head[0], head[1], QString::fromUtf8(utf8)};
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(ends[0]);
        // With 5 queries and number 2 hanging, next stops at 2 and the new child starts at 3. A
        // query that crashes its child is passed over likewise.
        ++next; // the query that overran, or past the end
    }
    return answers;
}

inline const QAccessible::TextBoundaryType AllBoundaryTypes[] = {
    QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
    QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary};

// Every side and boundary type at each offset.
inline std::vector<TQuery> EveryQuery(const std::vector<int>& offsets) {
    // Offsets vary fastest: 7 of them give 3 x 6 x 7 = 126 queries.
    std::vector<TQuery> queries;
    for (TQuerySide side : {TQuerySide::Before, TQuerySide::At, TQuerySide::After})
        for (QAccessible::TextBoundaryType type : AllBoundaryTypes)
            for (int offset : offsets)
                queries.push_back({side, type, offset});
    return queries;
}
