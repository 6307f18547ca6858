// `http_get` and `http_post`: the body checks the request, hands it to the relay and
// returns at once; the relay's I/O thread answers the reply when the exchange ends, so no
// worker waits on the network.
#include "app/commands/http_commands.h"

#include "app/http/relay.h"
#include "app/http/request.h"

namespace varnoth {
namespace {

using RelayLookup = http::Relay& (*)(void*);

// `lookup` yields the relay when a call comes, so that the shared relay starts on the
// first call rather than when the command table is built.
CommandBody relay_body(RelayLookup lookup, void* context, http::Method method) {
    return [lookup, context, method](Args args, CommandContext, shell::Reply reply) {
        std::string body = method == http::Method::post ? args.text("body") : std::string();
        auto request = http::build_request(method, args.text("url"), args.text_map("headers"),
                                           std::move(body), http::ProxyEnvironment::from_process());
        if (!request) {
            reply.reject(std::move(request.error()));
            return;
        }
        lookup(context).submit(std::move(*request), std::move(reply));
    };
}

std::vector<Command> make_commands(RelayLookup lookup, void* context) {
    std::vector<Command> commands;
    commands.push_back({"http_get",
                        Runs::task,
                        {{"url", ArgType::text}, {"headers", ArgType::text_map}},
                        relay_body(lookup, context, http::Method::get)});
    commands.push_back(
        {"http_post",
         Runs::task,
         {{"url", ArgType::text}, {"headers", ArgType::text_map}, {"body", ArgType::text}},
         relay_body(lookup, context, http::Method::post)});
    return commands;
}

} // namespace

std::vector<Command> http_commands(http::Relay& relay) {
    return make_commands(
        [](void* context) -> http::Relay& { return *static_cast<http::Relay*>(context); }, &relay);
}

std::vector<Command> http_commands() {
    return make_commands([](void*) -> http::Relay& { return http::shared_relay(); }, nullptr);
}

} // namespace varnoth
