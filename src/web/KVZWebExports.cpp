#include "KVZWebExports.h"

#include "KVZWebSession.h"

#include <initializer_list>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define KVZ_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define KVZ_EXPORT
#endif

namespace {

TKVZWebSession& Session() {
    static TKVZWebSession session;
    return session;
}

// The page numbers its buttons in tab order, as AllActions lists them; any other number is Trace.
TKVZAction Action(int button) {
    return button > 0 && static_cast<std::size_t>(button) < AllActions.size()
               ? AllActions[static_cast<std::size_t>(button)]
               : TKVZAction::Trace;
}

std::string Text(const char* bytes, std::size_t length) {
    return bytes ? std::string(bytes, length) : std::string();
}

} // namespace

extern "C" {

KVZ_EXPORT int KVZWebCreate(std::uint32_t seed) {
    return Session().Create(seed) ? 1 : 0;
}

KVZ_EXPORT void KVZWebSetText(int field, const char* text, std::size_t length) {
    if (field >= 0)
        Session().SetText(static_cast<std::size_t>(field), Text(text, length));
}

KVZ_EXPORT void KVZWebSetSeparator(const char* separator, std::size_t length) {
    Session().SetSeparator(Text(separator, length));
}

KVZ_EXPORT int KVZWebPress(int button) {
    return Session().Press(Action(button)) ? 1 : 0;
}

// The three presses once, at the default texts, on a session of its own: the browser then has
// their code compiled before the user's first click, which would otherwise take about ten times
// as long as the next ones. The page's session is left as it was.
KVZ_EXPORT void KVZWebWarmUp() {
    TKVZWebSession session;
    session.Create(1);
    session.SetSeparator(",");
    for (const TKVZAction action : AllActions) {
        session.Press(action);
        session.Describe();
    }
}

KVZ_EXPORT double KVZWebWorkload(int button) {
    return static_cast<double>(Session().Workload(Action(button)));
}

KVZ_EXPORT const char* KVZWebMessage() {
    return Session().Message().data();
}

KVZ_EXPORT std::size_t KVZWebMessageLength() {
    return Session().Message().size();
}

KVZ_EXPORT std::size_t KVZWebDescribe() {
    return Session().Describe().size();
}

KVZ_EXPORT const char* KVZWebDescription() {
    return Session().Description().data();
}

KVZ_EXPORT const std::uint8_t* KVZWebPixels() {
    return Session().Rgba().data();
}

KVZ_EXPORT int KVZWebWidth() {
    return Session().Width();
}

KVZ_EXPORT int KVZWebHeight() {
    return Session().Height();
}

KVZ_EXPORT std::size_t KVZWebTakeChanges() {
    return Session().TakeChanges().size();
}

KVZ_EXPORT const std::int32_t* KVZWebSpans() {
    return Session().Changes().data();
}

KVZ_EXPORT const std::uint8_t* KVZWebChangedPixels() {
    return Session().ChangedRgba().data();
}
}
