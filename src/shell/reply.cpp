// Exactly-once answers of page calls.
#include "shell/reply.h"

#include "shell/core/json_text.h"

namespace shell {

namespace {

class FunctionSink final : public ReplySink {
public:
    explicit FunctionSink(Reply::Sink sink) : m_sink(std::move(sink)) {}
    void send(Outcome outcome) override { m_sink(std::move(outcome)); }

private:
    Reply::Sink m_sink;
};

} // namespace

Reply Reply::to(Sink sink) {
    return Reply(std::make_unique<FunctionSink>(std::move(sink)));
}

Reply Reply::to(std::unique_ptr<ReplySink> sink) {
    return Reply(std::move(sink));
}

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        if (m_sink) send({false, kUnansweredReplyText});
        m_sink = std::move(other.m_sink);
    }
    return *this;
}

Reply::~Reply() {
    if (m_sink) send({false, kUnansweredReplyText});
}

void Reply::resolve(const nlohmann::json& value) {
    // Most commands answer null: its text needs no serialiser.
    if (value.is_null()) {
        send({true, "null"});
        return;
    }
    send({true, compact_json(value)});
}

void Reply::resolve_json_text(std::string json_text) {
    send({true, std::move(json_text)});
}

void Reply::reject(std::string message) {
    send({false, std::move(message)});
}

void Reply::send(Outcome outcome) {
    if (!m_sink) return;
    auto sink = std::move(m_sink);
    sink->send(std::move(outcome));
}

} // namespace shell
