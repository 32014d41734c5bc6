/*
 * Asks the Avahi daemon which machines announce "_smb._tcp" and gathers their host names and ports
 * within a time limit. Avahi's callbacks run on the calling thread, from inside the client's
 * creation or the poll loop, and report through one Browse on that thread's stack, so it needs no
 * lock. Each announcement found starts a resolver, whose answer adds a host. The loop ends once
 * the first batch is in and resolved, on a failure, or when time is up.
 */
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "share/smb/smb.h"

namespace varnix::platform {

namespace {

// One look for the machines that announce SMB, bounded in time.
struct Browse {
    AvahiSimplePoll* poll = nullptr;
    std::vector<AnnouncedSmbMachine> hosts;
    // Resolvers started and not yet answered: Browsed() adds one, Resolved() takes it off.
    int resolving = 0;
    bool allForNow = false;
    bool failed = false;
};

void Resolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
              const char*, const char*, const char*, const char* hostName, const AvahiAddress*,
              uint16_t port, AvahiStringList*, AvahiLookupResultFlags, void* data) {
    auto* browse = static_cast<Browse*>(data);
    if (event == AVAHI_RESOLVER_FOUND && hostName && port != 0) {
        const std::string host = hostName;
        // One machine may be announced on several interfaces: its first port counts.
        if (std::none_of(browse->hosts.begin(), browse->hosts.end(),
                         [&](const AnnouncedSmbMachine& known) { return known.host == host; }))
            browse->hosts.push_back({host, port});
    }
    // Counted down on a failed lookup too, or the loop would wait for it until the deadline.
    --browse->resolving;
    avahi_service_resolver_free(resolver);
}

void Browsed(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
             AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
             AvahiLookupResultFlags, void* data) {
    auto* browse = static_cast<Browse*>(data);
    switch (event) {
        case AVAHI_BROWSER_NEW:
            // Counted only when a resolver was made, since no other will call Resolved(). After
            // two announcements the count is 2, and the wait goes on until both have answered.
            if (avahi_service_resolver_new(avahi_service_browser_get_client(browser), interface,
                                           protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
                                           static_cast<AvahiLookupFlags>(0), Resolved, browse))
                ++browse->resolving;
            break;
        case AVAHI_BROWSER_ALL_FOR_NOW:
            browse->allForNow = true;
            break;
        case AVAHI_BROWSER_FAILURE:
            browse->failed = true;
            break;
        // A removal lands here too, so a machine that leaves during the look stays in the list.
        default:
            break;
    }
}

void ClientState(AvahiClient*, AvahiClientState state, void* data) {
    if (state == AVAHI_CLIENT_FAILURE) static_cast<Browse*>(data)->failed = true;
}

}  // namespace

std::optional<std::vector<AnnouncedSmbMachine>> BrowseSmbMachines(int waitMs) {
    Browse browse;
    browse.poll = avahi_simple_poll_new();
    if (!browse.poll) return std::nullopt;
    int error = 0;
    AvahiClient* client =
        avahi_client_new(avahi_simple_poll_get(browse.poll), static_cast<AvahiClientFlags>(0),
                         ClientState, &browse, &error);
    std::optional<std::vector<AnnouncedSmbMachine>> found;
    if (client) {
        AvahiServiceBrowser* browser =
            avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, "_smb._tcp",
                                      nullptr, static_cast<AvahiLookupFlags>(0), Browsed, &browse);
        if (browser) {
            // Fixed before the loop, so events don't extend the wait: with waitMs 1500 and an
            // event after 400 ms, the next poll gets at most 1100.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
            while (!browse.failed && !(browse.allForNow && browse.resolving == 0)) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count();
                if (left <= 0 ||
                    avahi_simple_poll_iterate(browse.poll, static_cast<int>(left)) != 0)
                    break;
            }
            // Running out of time still gives the hosts resolved so far, perhaps none; a failure
            // drops them and gives nullopt.
            if (!browse.failed) found = browse.hosts;
            avahi_service_browser_free(browser);
        }
        avahi_client_free(client);  // frees the resolvers still running too
    }
    // Comes after the client is freed, as the client's watches and timers live in this poll.
    avahi_simple_poll_free(browse.poll);
    return found;
}

}  // namespace varnix::platform
