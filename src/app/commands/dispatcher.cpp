// Dispatch of one accepted call: sync commands run here on the GUI thread, tasks on the
// worker pool. Every handled call is answered exactly once, through its reply.
#include "app/commands/dispatcher.h"

#include "app/commands/command_table.h"
#include "shell/core/arguments.h"
#include "shell/executor.h"

namespace varnoth {
namespace {

using shell::decode_arguments;
using shell::Payload;

void run_command(const Command& command, const nlohmann::json& args, Payload payload,
                 CommandContext context, shell::Reply reply) {
    auto decoded = decode_arguments(command.name, command.schema, args, payload);
    if (!decoded) {
        reply.reject(std::move(decoded.error()));
        return;
    }
    command.body(std::move(*decoded), std::move(context), std::move(reply));
}

} // namespace

bool dispatch_command(shell::Invocation& invocation) {
    const Command* command = find_command(invocation.name);
    if (!command) return false;
    dispatch_to(*command, invocation);
    return true;
}

void dispatch_to(const Command& command_entry, shell::Invocation& invocation) {
    const Command* command = &command_entry;
    const Payload payload = invocation.bytes_payload ? Payload::bytes : Payload::json;
    // The application handle lives as long as the application; a task only uses it on
    // the GUI thread, through its post().
    static std::uint64_t received = 0; // GUI thread only
    CommandContext context{std::move(invocation.window_label), invocation.app.lasting(),
                           ++received};
    if (command->runs == Runs::sync) {
        run_command(*command, invocation.args, payload, std::move(context),
                    std::move(invocation.reply));
        return;
    }
    // The task owns its own copy of everything it reads.
    shell::spawn([command, args = std::move(invocation.args), payload, context = std::move(context),
                  reply = std::make_shared<shell::Reply>(std::move(invocation.reply))]() mutable {
        run_command(*command, args, payload, std::move(context), std::move(*reply));
    });
}

} // namespace varnoth
