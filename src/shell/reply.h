#pragma once
// The answer channel of one accepted page call.
//
// A Reply is move-only and answers its call exactly once, from any thread: the answer is
// carried to the GUI thread and handed to the calling page there. A Reply destroyed
// without an answer rejects the call, so that no page promise is left pending when a
// command body fails in a way it did not plan for.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace shell {

// What a call is answered with: a JSON value or an error text.
struct Outcome {
    bool ok = false;
    std::string text; // the JSON text of the value when ok, else the error text
};

// Where a reply's outcome goes: given exactly once, on the thread that answers, and then
// destroyed on that thread.
class ReplySink {
public:
    virtual ~ReplySink() = default;
    virtual void send(Outcome outcome) = 0;
};

class Reply {
public:
    using Sink = std::function<void(Outcome)>;

    // A reply whose outcome goes to `sink`, called exactly once on the thread that answers.
    // Tests use it to record answers.
    static Reply to(Sink sink);
    // The same with a sink object of its own: the shell's page replies, one allocation each.
    static Reply to(std::unique_ptr<ReplySink> sink);

    Reply() = default;
    Reply(Reply&&) noexcept = default;
    Reply& operator=(Reply&&) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    void resolve(const nlohmann::json& value);
    // Resolves with a JSON text that the caller has already serialised.
    void resolve_json_text(std::string json_text);
    void reject(std::string message);

    [[nodiscard]] bool answered() const { return !m_sink; }

private:
    explicit Reply(std::unique_ptr<ReplySink> sink) : m_sink(std::move(sink)) {}
    void send(Outcome outcome);

    std::unique_ptr<ReplySink> m_sink;
};

// The text a call is rejected with when its command dropped the reply unanswered.
inline constexpr const char* kUnansweredReplyText = "the command ended without an answer";

} // namespace shell
