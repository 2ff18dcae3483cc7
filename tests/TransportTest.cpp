#include "support/Listener.h"
#include "support/ReplayTransport.h"
#include "support/ServiceTest.h"
#include "support/TlsService.h"

#if defined(FORMS_TEST_CURL)
#include <VarnelAPI/Forms/transport/CurlTransport.h>
#endif

#include <cpprest/filestream.h>
#include <netdb.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

/// What single calls may want, and what carries them: the same over each transport.
namespace forms_test {
namespace {

using namespace VarnelAPI::Forms::api;
using namespace VarnelAPI::Forms::model;
using namespace VarnelAPI::Forms::transport;
using namespace std::chrono_literals;
using Ending = Reply::Ending;
using web::http::http_exception;
namespace fs = std::filesystem;

struct OwnError : std::exception {};

/// How a task ended: "ok", the word for the code of its http_exception, or the exception's type.
template <class Task>
std::string endOf(const Task& task) {
    const auto ended = std::make_shared<std::atomic<bool>>(false);
    task.then([ended](const Task& done) {
        try {
            done.get();
        } catch (...) {
            // It is looked at below.
        }
        *ended = true;
    });
    const auto end = std::chrono::steady_clock::now() + RecordingServer::patience / 2;
    while (!*ended) {
        if (std::chrono::steady_clock::now() > end) {
            return "never";
        }
        std::this_thread::sleep_for(1ms);
    }
    try {
        task.get();
        return "ok";
    } catch (const ApiException& error) {
        return std::to_string(error.error_code().value());
    } catch (const http_exception& error) {
        EXPECT_NE(std::string(error.what()), "");
        const auto& code = error.error_code();
        return code == std::errc::operation_canceled   ? "canceled"
               : code == std::errc::timed_out          ? "late"
               : code == std::errc::connection_refused ? "refused"
               : code == std::errc::host_unreachable   ? "unreachable"
                                                       : "http_exception";
    } catch (const OwnError&) {
        return "own";
    } catch (const std::exception& error) {
        return error.what();
    }
}

std::size_t openSockets() {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code gone;
        count += fs::read_symlink(entry, gone).string().rfind("socket:", 0) == 0 ? 1 : 0;
    }
    return count;
}

void expectSockets(std::size_t count) {
    for (int i = 0; i < 1000 && openSockets() > count; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_LE(openSockets(), count);
}

class TransportTest : public ServiceTest {
protected:
    ~TransportTest() override { fs::remove_all(folder); }
    void TearDown() override {
        for (const auto& error : server.takeErrors()) {
            // Calls that end early may do so while their request is on its way.
            if (error.find("broke off") == std::string::npos) {
                ADD_FAILURE() << "the server saw: " << error;
            }
        }
    }

    static auto get(const std::shared_ptr<ApiClient>& over) {
        return over->callApi("/x", "GET", {}, nullptr, {}, {}, {}, "");
    }
    static auto download(const std::shared_ptr<ApiClient>& over) {
        return FileApi(over).fILEGET_DynamicSchemaFile_instanceId("L", "i");
    }
    static auto list(const std::shared_ptr<ApiClient>& over) { return SchemaApi(over).select_SchemasSchema("L"); }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end()); // a folder has no order of its own
        return names;
    }
    static std::string textOf(const fs::path& file) {
        std::ifstream stream(file, std::ios::binary);
        return bytesOf(stream);
    }
    static std::string someBytes(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        }
        return bytes;
    }

    const fs::path folder = [] {
        std::string name = fs::temp_directory_path() / "forms-XXXXXX";
        EXPECT_NE(mkdtemp(name.data()), nullptr);
        return name;
    }();
    const std::string target = folder / "file";
    const Reply silent = Reply::raw("").endingWith(Ending::KeepOpen);
    const Reply stalled = Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n{").endingWith(Ending::KeepOpen);
};

TEST_F(TransportTest, AClientWithWishesSharesEverythingElse) {
    server.replyAlways(Reply::json("{}"));
    const auto first =
        client->with(CallOptions().header("authorization", "own").header("x-one", "1").header("X-Same", "1"));
    const auto second =
        first->with(CallOptions().header("X-One", "2").header("Accept", "no/way").header("X-Same", "2"));
    configuration->getDefaultHeaders()["X-Late"] = "late";
    list(second).get();
    Request request = server.takeRequest();
    EXPECT_EQ(request.header("Authorization") + request.header("X-One") + request.header("X-Late"), "own2late");
    EXPECT_EQ(request.header("X-Same"), "2");
    EXPECT_EQ(request.header("Accept"), "application/json") << "that is the operation's";
    second->callApi("/x", "GET", {}, nullptr, {{"AUTHORIZATION", "of the call"}}, {}, {}, "").get();
    EXPECT_EQ(server.takeRequest().header("Authorization"), "own");
    list(first).get();
    EXPECT_EQ(server.takeRequest().header("X-One"), "1");
    list(client).get();
    request = server.takeRequest();
    EXPECT_EQ(request.header("Authorization") + request.header("X-One"), "Bearer t");
    EXPECT_EQ(client->getCallOptions(), nullptr);
    EXPECT_EQ(std::as_const(*configuration).getDefaultHeaders().count("X-Late"), 1U);

    const auto told = std::make_shared<std::array<std::atomic<int>, 6>>();
    const auto telling = [told](std::size_t who) {
        return CallOptions().onProgress([=](const auto&) { ++(*told)[who]; }).onResponse([=](auto, const auto&) {
            ++(*told)[who + 1];
        });
    };
    list(client->with(telling(0))->with(telling(2))).get();
    list(client->with(telling(4))->with(CallOptions())).get();
    EXPECT_EQ((*told)[0] + (*told)[1], 0);
    EXPECT_GT((*told)[2], 0);
    EXPECT_GT((*told)[4], 0);
    EXPECT_EQ((*told)[3] + (*told)[5], 2);
    const ApiClient copy = *client;
    const auto other = std::make_shared<ApiConfiguration>(*configuration);
    EXPECT_EQ(other->getTransport(), configuration->getTransport());
    ApiClient assigned(nullptr);
    assigned = *first;
    EXPECT_EQ(assigned.getConfiguration(), configuration);
    EXPECT_EQ(assigned.getCallOptions(), first->getCallOptions());
    client->setConfiguration(other);
    EXPECT_EQ(second->getConfiguration(), other);
    EXPECT_EQ(copy.getConfiguration(), configuration);
    client.reset();
    list(second).get();
    messageOf<std::invalid_argument>([&] { list(first->with(CallOptions().header("X", "a\nb"))); });
    const std::function<void(const uint8_t*, std::size_t)> nowhere;
    EXPECT_EQ(messageOf<std::invalid_argument>([] { CallOptions().saveTo(std::string()); }),
              "the path to save to is empty");
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { CallOptions().saveTo(nowhere); }), "the sink to save to is empty");
}

TEST_F(TransportTest, CancelingEndsTheCallWhereverItIs) {
    const std::size_t before = openSockets();
    std::size_t closes = 0;
    std::size_t sent = 0;
    const auto canceled = [&](const std::string& where, const auto& begin, std::size_t requests) {
        SCOPED_TRACE(where);
        pplx::cancellation_token_source source;
        const auto task = begin(client->with(CallOptions().cancelOn(source.get_token())));
        EXPECT_TRUE(server.waitForRequests(sent += requests));
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(task.is_done());
        source.cancel();
        EXPECT_EQ(endOf(task), "canceled");
        EXPECT_TRUE(server.waitForCloses(++closes)) << "the connection closes";
    };
    server.replyAlways(silent);
    canceled("header", list, 1);
    canceled("header of callApi", get, 1);
    server.replyAlways(stalled);
    canceled("body", list, 1);
    canceled("download", download, 1);
    server.reply(Reply::raw("HTTP/1.1 500 E\r\nContent-Length: 9\r\n\r\n").endingWith(Ending::KeepOpen));
    canceled("error's body", list, 1);
    server.reply(Reply::redirect(302, "/base/next"));
    server.replyAlways(silent);
    canceled("redirect", list, 2);

    pplx::cancellation_token_source source;
    source.cancel();
    const std::size_t requests = server.requests().size();
    EXPECT_EQ(endOf(list(client->with(CallOptions().cancelOn(source.get_token())))), "canceled");
    EXPECT_EQ(server.requests().size(), requests) << "nothing was sent";
    client.reset();
    configuration->setTransport(nullptr);
    expectSockets(before);
}

TEST_F(TransportTest, CancelingEndsACallThatConnects) {
    Listener full(0);
    full.keepOneWaiting();
    const Listener mute; // accepts no TLS
    const std::size_t before = openSockets();
    for (const auto& url : {full.url(), mute.url("https")}) {
        SCOPED_TRACE(url);
        configuration->setBaseUrl(url);
        configuration->getHttpConfig().set_validate_certificates(false);
        pplx::cancellation_token_source source;
        const auto task = list(client->with(CallOptions().deadline(1h).cancelOn(source.get_token())));
        for (int i = 0; i < 1000 && openSockets() <= before; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_GT(openSockets(), before);
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(task.is_done());
        source.cancel();
        EXPECT_EQ(endOf(task), "canceled");
        expectSockets(before);
    }
}

TEST_F(TransportTest, CancelingFailsABodyThatACallerReads) {
    server.reply(stalled);
    pplx::cancellation_token_source source;
    auto response = get(client->with(CallOptions().cancelOn(source.get_token()))).get();
    const auto body = response.content_ready();
    source.cancel();
    EXPECT_EQ(endOf(body), "canceled");
    EXPECT_TRUE(server.waitForCloses(1));
    // After its end a call can't be canceled any more. One that nobody can cancel is as any other.
    server.reply(Reply::json("{}"));
    EXPECT_EQ(endOf(list(client->with(CallOptions().cancelOn(pplx::cancellation_token::none())))), "ok");
    server.reply(Reply::json("{}"));
    pplx::cancellation_token_source late;
    const auto task = list(client->with(CallOptions().cancelOn(late.get_token())));
    EXPECT_EQ(endOf(task), "ok");
    late.cancel();
    EXPECT_EQ(endOf(task), "ok");
}

TEST_F(TransportTest, CallsMayBeCanceledFromWithin) {
    server.replyAlways(Reply::of(200, "OK", "", "{}"));
    // Within a continuation of another call, which then waits, as it never should.
    pplx::cancellation_token_source source;
    server.reply(silent);
    const auto waiting = list(client->with(CallOptions().cancelOn(source.get_token())));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(endOf(list(client).then([=](const auto&) {
                  source.cancel();
                  waiting.wait();
              })),
              "canceled");
    // Within the functions that the call itself calls.
    const auto within = [&](CallOptions options, const pplx::cancellation_token_source& own) {
        return endOf(download(client->with(options.cancelOn(own.get_token()))));
    };
    pplx::cancellation_token_source a, b, c;
    EXPECT_EQ(within(CallOptions().onResponse([a](auto, const auto&) { a.cancel(); }), a), "canceled");
    EXPECT_EQ(within(CallOptions().onProgress([b](const auto&) { b.cancel(); }), b), "canceled");
    EXPECT_EQ(within(CallOptions().saveTo([c](const uint8_t*, std::size_t) { c.cancel(); }), c), "canceled");
    server.reply(Reply::of(200, "OK", "", someBytes(300000)));
    pplx::cancellation_token_source e;
    const auto pieces = std::make_shared<std::atomic<int>>();
    EXPECT_EQ(within(CallOptions().saveTo([=](const uint8_t*, std::size_t) {
                  ++*pieces;
                  e.cancel();
              }),
                     e),
              "canceled");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(*pieces, 1) << "nothing more is told";
    // Within a continuation of the call, which has ended by then.
    pplx::cancellation_token_source d;
    EXPECT_EQ(endOf(list(client->with(CallOptions().cancelOn(d.get_token()))).then([d](const auto&) { d.cancel(); })),
              "ok");
}

TEST_F(TransportTest, ADeadlineHoldsForTheWholeCall) {
    const pplx::cancellation_token_source source;
    const auto late =
        client->with(CallOptions().deadline(400ms).cancelOn(source.get_token()))->with(CallOptions().header("X", "1"));
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    server.reply(Reply::raw(chunked).then(50ms, "1\r\n{\r\n", 300));
    EXPECT_EQ(endOf(list(late)), "late");
    server.reply(Reply::raw(chunked).then(50ms, "1\r\n{\r\n", 300));
    EXPECT_EQ(endOf(get(late).then([](const web::http::http_response& r) { return r.content_ready(); })), "late");
    server.reply(silent);
    EXPECT_EQ(endOf(download(late)), "late");
    for (int i = 0; i < 9; ++i) {
        server.reply(Reply::raw("").then(200ms, Reply::redirect(302, "/base/" + std::to_string(i)).pieces[0].bytes));
    }
    const auto before = server.requests().size();
    EXPECT_EQ(endOf(list(client->with(CallOptions().deadline(1s)))), "late");
    EXPECT_GT(server.requests().size(), before + 1);
    EXPECT_LT(server.requests().size(), before + 8) << "redirects end with it";
    EXPECT_TRUE(server.waitForCloses(1));

    RecordingServer quick;
    configuration->setBaseUrl(quick.url());
    quick.reply(Reply::json("{}"));
    EXPECT_EQ(endOf(list(client->with(CallOptions().deadline(5s)))), "ok");
    // So does the time-out of the settings, on other hosts too.
    configuration->getHttpConfig().set_timeout(300ms);
    quick.reply(Reply::redirect(307, server.url() + "/x"));
    server.reply(silent);
    EXPECT_EQ(endOf(list(client)), "late");
}

TEST_F(TransportTest, ProgressIsToldBothWaysAndNeverTwiceAtOnce) {
    const std::string bytes = someBytes(300000);
    std::atomic<int> inside = 0;
    std::vector<Progress> seen;
    const auto watched = client->with(CallOptions().onProgress([&](const Progress& progress) {
        EXPECT_EQ(++inside, 1);
        seen.push_back(progress);
        std::this_thread::yield();
        --inside;
    }));
    const auto check = [&](Progress::Direction direction, std::optional<uint64_t> total) {
        uint64_t last = 0;
        for (const auto& progress : seen) {
            if (progress.direction == direction) {
                EXPECT_GE(progress.bytes, last);
                EXPECT_EQ(progress.total, total);
                last = progress.bytes;
            }
        }
        EXPECT_EQ(last, bytes.size());
    };
    server.reply(Reply::redirect(302, "/base/next"));
    server.reply(Reply::of(200, "OK", "", bytes));
    const auto body = std::make_shared<BinaryBody>(bytes.data(), bytes.size());
    watched->callApi("/x", "POST", {}, body, {}, {}, {}, "a/b").get().content_ready().get();
    check(Progress::Direction::Upload, bytes.size());
    check(Progress::Direction::Download, bytes.size());
    seen.clear();
    server.reply(Reply::chunked({bytes.substr(0, 100000), bytes.substr(100000)}));
    list(watched)
        .then([](const pplx::task<std::shared_ptr<SchemasSchemaInstances>>& t) {
            try {
                t.get();
            } catch (const std::exception&) {
                // It is no JSON.
            }
        })
        .get();
    check(Progress::Direction::Download, std::nullopt);
    // A length that is none is refused later, and of a compressed answer another one is announced than is told here.
    seen.clear();
    const auto replay = std::make_shared<ReplayTransport>();
    const std::pair<std::string, std::string> type("Content-Type", "application/json");
    configuration->setTransport(replay);
    for (const char* none : {"two", "2, 3", "99999999999999999999"}) {
        replay->answer({200, "OK", {{"Content-Length", none}, type}, "{}"});
        EXPECT_EQ(endOf(list(watched)), "http_exception");
    }
    replay->answer({200, "OK", {{"Content-Encoding", "gzip"}, type}, "{}"});
    EXPECT_EQ(endOf(list(watched)), "ok");
    configuration->setTransport(chosenTransport());
    EXPECT_FALSE(seen.empty());
    for (const Progress& progress : seen) {
        EXPECT_EQ(progress.total, std::nullopt);
    }

    const auto failing = client->with(CallOptions().onProgress([](const Progress& progress) {
        if (progress.direction == Progress::Direction::Download) {
            throw OwnError();
        }
    }));
    server.reply(Reply::of(200, "OK", "", bytes));
    EXPECT_EQ(endOf(download(failing)), "own");
    const auto failingUp = client->with(CallOptions().onProgress([](const Progress&) { throw OwnError(); }));
    server.replyAlways(Reply::of(200, "OK", "", ""));
    EXPECT_EQ(endOf(failingUp->callApi("/x", "PUT", {}, body, {}, {}, {}, "a/b")), "own");
}

TEST_F(TransportTest, WhatCameBackIsToldForSuccessAndFailure) {
    std::string seen;
    const auto told = client->with(CallOptions().onResponse([&](unsigned short status, const auto& headers) {
        const auto found = headers.find("X-Id");
        seen += std::to_string(status) + (found == headers.end() ? "" : found->second) + ";";
    }));
    const std::string id = "X-Id: \ta\t\r\nContent-Type: application/json\r\n";
    server.reply(Reply::redirect(302, "/base/next"));
    server.reply(Reply::of(200, "OK", id, "{}"));
    EXPECT_EQ(endOf(list(told)), "ok");
    server.reply(Reply::of(404, "Not Found", id, "{}"));
    EXPECT_EQ(endOf(list(told)), "404");
    server.reply(Reply::of(200, "OK", "", "x"));
    EXPECT_EQ(endOf(SchemaApi(told).delete_SchemasSchema_instanceId("L", "i")), "ok");
    EXPECT_EQ(seen, "200a;404a;200;");
    server.reply(Reply::of(404, "Not Found", id, "{}"));
    const auto failing = told->with(CallOptions().onResponse([](auto, const auto&) { throw OwnError(); }));
    EXPECT_EQ(endOf(list(failing)), "own");
    EXPECT_EQ(seen, "200a;404a;200;") << "what is said last takes its place";
}

TEST_F(TransportTest, DownloadsAreSavedWholeOrNotAtAll) {
    const std::string bytes = someBytes(300000);
    const auto saving = client->with(CallOptions().saveTo(target));
    const auto ends = [&](const Reply& reply, const std::string& end, bool isThere) {
        SCOPED_TRACE(end);
        server.reply(reply);
        EXPECT_EQ(endOf(download(saving)), end);
        EXPECT_EQ(files(), isThere ? std::vector<std::string>{"file"} : std::vector<std::string>{});
    };
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 300001\r\n\r\n";
    server.reply(Reply::json("{}", 404, "Not Found"));
    EXPECT_EQ(apiErrorOf([&] { download(saving).get(); }),
              "404 error calling fILEGET_DynamicSchemaFile_instanceId: Not Found|{}");
    EXPECT_TRUE(files().empty());
    ends(Reply::json("{}", 400, "Bad"), "400", false);
    ends(Reply::of(200, "OK", "Content-Type: text/html\r\n", "<p>"), "500", false);
    server.reply(Reply::raw(head).then(0ms, bytes));
    EXPECT_EQ(endOf(download(saving)), "http_exception");
    EXPECT_TRUE(files().empty()) << "it broke off";
    ends(Reply::of(200, "OK", "", bytes), "ok", true);
    EXPECT_EQ(textOf(target), bytes);
    server.reply(Reply::raw(head).then(0ms, bytes));
    EXPECT_EQ(endOf(download(saving)), "http_exception");
    EXPECT_EQ(textOf(target), bytes) << "what was there stays";
    server.reply(Reply::of(200, "OK", "", "new"));
    EXPECT_EQ(bytesOf(*download(saving).get().getData()), "new");
    EXPECT_EQ(textOf(target), "new");
    server.reply(Reply::of(200, "OK", "", bytes));
    EXPECT_EQ(get(saving).get().extract_string(true).get(), "");
    EXPECT_EQ(textOf(target), bytes);
    server.reply(Reply::of(400, "E", "", "why"));
    EXPECT_EQ(get(saving).get().extract_string(true).get(), "why");
    EXPECT_EQ(files().size(), 1U);

    const auto canceled = [&](const auto& begin) {
        server.reply(Reply::raw(head).then(0ms, bytes).endingWith(Ending::KeepOpen));
        pplx::cancellation_token_source source;
        std::atomic<uint64_t> arrived = 0;
        const auto task = begin(saving->with(
            CallOptions().cancelOn(source.get_token()).onProgress([&](const auto& p) { arrived = p.bytes; })));
        for (int i = 0; i < 2000 && arrived < bytes.size() / 2; ++i) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(files().size(), 2U);
        EXPECT_EQ(files()[1].substr(0, 5) + files()[1].substr(files()[1].size() - 5), "file..part");
        source.cancel();
        EXPECT_EQ(endOf(task), "canceled");
        EXPECT_EQ(files().size(), 1U) << "when the task has ended, nothing is left";
    };
    canceled(download);
    canceled(get);
    server.reply(Reply::of(200, "OK", "", bytes));
    const auto hindered = saving->with(CallOptions().onResponse([&](auto, const auto&) {
        fs::remove(target);
        fs::create_directory(target);
    }));
    try {
        download(hindered).get();
        ADD_FAILURE() << "it was put over a folder";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::is_a_directory);
    }
    EXPECT_EQ(files().size(), 1U) << "where the file can't be put, nothing is left either";
    fs::remove(target);

    // A file that may not grow looks like a full disk, which ends the call, whatever is still to come.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit small{100000, before.rlim_max};
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    server.reply(Reply::raw(head).then(0ms, bytes).endingWith(Ending::KeepOpen));
    const std::string full = endOf(download(saving));
    server.reply(Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 100009\r\n\r\n")
                     .then(0ms, bytes.substr(0, 99999))
                     .then(20ms, "the last 10"));
    const std::string fullAtTheEnd = endOf(download(saving));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(full.substr(0, full.find(':')), "can't write " + target);
    EXPECT_EQ(fullAtTheEnd, full);
    EXPECT_TRUE(files().empty());

    const std::size_t requests = server.requests().size();
    EXPECT_THROW(download(client->with(CallOptions().saveTo((folder / "no" / "file").string()))), std::system_error);
    try {
        download(client->with(CallOptions().saveTo(folder.string())));
        ADD_FAILURE() << "it is a folder";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::is_a_directory);
    }
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { list(saving); }),
              "SchemaApi->select_SchemasSchema: there is no download to save");
    EXPECT_EQ(server.requests().size(), requests);
}

TEST_F(TransportTest, DownloadsGoToASink) {
    const std::string bytes = someBytes(300000);
    std::string got;
    const auto sinking = client->with(CallOptions().saveTo(target).saveTo(
        [&](const uint8_t* data, std::size_t size) { got.append(reinterpret_cast<const char*>(data), size); }));
    server.reply(Reply::of(200, "OK", "", bytes));
    EXPECT_EQ(bytesOf(*download(sinking).get().getData()), "");
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(files().empty()) << "what was said last counts";
    server.reply(Reply::of(200, "OK", "", "new"));
    EXPECT_EQ(endOf(download(client->with(CallOptions().saveTo([](auto, auto) {}).saveTo(target)))), "ok");
    EXPECT_EQ(textOf(target), "new");
    // A short body may be there before anybody asks for it.
    for (int i = 0; i < 20; ++i) {
        const std::string& body = i == 0 ? bytes : std::string("short");
        std::vector<uint64_t> seen;
        server.reply(Reply::of(200, "OK", "", body));
        download(client->with(CallOptions().saveTo([](auto, auto) {}).onProgress([&seen](const Progress& progress) {
            seen.push_back(progress.bytes);
        }))).get();
        EXPECT_EQ(seen.back(), body.size());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "each piece is told once";
    }
    const auto failing = client->with(CallOptions().saveTo([](const uint8_t*, std::size_t) { throw OwnError(); }));
    server.reply(Reply::of(200, "OK", "", bytes));
    EXPECT_EQ(endOf(download(failing)), "own");
}

TEST_F(TransportTest, SeveralCallsMaySaveToOnePath) {
    server.reply(stalled);
    server.reply(stalled);
    pplx::cancellation_token_source source;
    const auto saving = client->with(CallOptions().saveTo(target).cancelOn(source.get_token()));
    fs::create_directories(folder);
    const auto one = download(saving), other = download(saving);
    for (int i = 0; i < 2000 && files().size() < 2; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(files().size(), 2U);
    source.cancel();
    EXPECT_EQ(endOf(one) + endOf(other), "canceledcanceled");
    EXPECT_TRUE(files().empty());
}

TEST_F(TransportTest, ACallLetsItsFunctionsGoAtItsEnd) {
    std::weak_ptr<int> weak;
    const auto options = [&weak] {
        const auto alive = std::make_shared<int>();
        weak = alive;
        return CallOptions()
            .saveTo([alive](auto, auto) {})
            .onProgress([alive](const auto&) {})
            .onResponse([alive](auto, const auto&) {})
            .retry({})
            .deadline(1h);
    };
    const auto expectEnd = [&](const CallOptions& chosen, const char* end) {
        EXPECT_EQ(endOf(download(client->with(chosen))), end);
    };
    const auto expectGone = [&weak] {
        for (int i = 0; i < 2000 && !weak.expired(); ++i) {
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_TRUE(weak.expired());
    };
    server.reply(Reply::of(200, "OK", "", "bytes"));
    expectEnd(options(), "ok");
    expectGone();
    server.reply(Reply::json("{}", 404, "Not Found"));
    expectEnd(options(), "404");
    expectGone();
    pplx::cancellation_token_source canceled;
    canceled.cancel();
    expectEnd(options().cancelOn(canceled.get_token()), "canceled");
    expectGone();
    struct Throwing final : Transport {
        pplx::task<web::http::http_response> send(const web::uri&, const web::http::client::http_client_config&,
                                                  web::http::http_request, const pplx::cancellation_token&) override {
            std::this_thread::sleep_for(30ms);
            throw OwnError();
        }
    };
    configuration->setTransport(std::make_shared<Throwing>());
    EXPECT_THROW(download(client->with(options())), OwnError);
    expectGone();
    EXPECT_THROW(download(client->with(options().deadline(1ms))), OwnError) << "though it is over before";
    expectGone();
    EXPECT_THROW(download(client->with(CallOptions().deadline(1ms))), OwnError);
    fs::create_directories(folder);
    EXPECT_THROW(download(client->with(CallOptions().saveTo(target))), OwnError);
    EXPECT_TRUE(files().empty());
}

TEST_F(TransportTest, BodiesAreSentFromStreams) {
    const std::string bytes = someBytes(300000);
    std::ofstream(target, std::ios::binary) << bytes;
    const auto post = [&](const std::shared_ptr<IHttpBody>& body, const std::string& method = "POST") {
        return client->callApi("/x", method, {}, body, {}, {}, {}, "a/b");
    };
    server.reply(Reply::redirect(307, "/base/next"));
    server.reply(Reply::of(200, "OK", "", ""));
    EXPECT_EQ(endOf(post(StreamBody::ofFile(target))), "ok");
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.body, bytes);
        EXPECT_EQ(request.header("Content-Length"), "300000");
    }
    auto multipart = std::make_shared<MultipartFormData>("B");
    multipart->add(ModelBase::toHttpContent("text", "t"));
    const auto file = ModelBase::toHttpContent("file", "");
    file->setData(std::make_shared<std::ifstream>(target, std::ios::binary));
    multipart->add(file);
    multipart->add(ModelBase::toHttpContent("empty", ""));
    multipart->add(ModelBase::toHttpContent("last", "l"));
    std::ostringstream whole;
    multipart->writeTo(whole);
    server.reply(Reply::redirect(307, "/base/next"));
    server.reply(Reply::of(200, "OK", "", ""));
    EXPECT_EQ(endOf(post(std::make_shared<StreamBody>(multipart->asStream(), multipart->size()))), "ok");
    EXPECT_EQ(server.requests().at(2).body, whole.str());
    EXPECT_EQ(server.requests().at(3).body, whole.str());

    server.replyAlways(Reply::of(200, "OK", "", ""));
    EXPECT_EQ(endOf(post(std::make_shared<StreamBody>(std::make_shared<std::istringstream>("short"), 6))),
              "http_exception");
    struct Failing final : std::streambuf {
        int_type underflow() override { throw OwnError(); }
    } failing;
    EXPECT_EQ(endOf(post(std::make_shared<StreamBody>(std::make_shared<std::istream>(&failing), 6))), "own");
    server.replyAlways(Reply::of(200, "OK", "", ""));
    EXPECT_EQ(endOf(post(std::make_shared<StreamBody>(std::make_shared<std::istringstream>("longer"), 4))), "ok");
    EXPECT_EQ(server.requests().back().body, "long");
    EXPECT_THROW(StreamBody::ofFile(folder), std::system_error);
    EXPECT_THROW(StreamBody::ofFile(target + "x"), std::system_error);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const rlimit none{0, files.rlim_max};
    setrlimit(RLIMIT_NOFILE, &none);
    EXPECT_THROW(StreamBody::ofFile(target), std::system_error) << "no more files can be opened";
    setrlimit(RLIMIT_NOFILE, &files);
    messageOf<std::invalid_argument>([] { StreamBody(nullptr, 0); });
}

TEST_F(TransportTest, AnAnswerMayComeBeforeTheBodyWasSent) {
    const std::string bytes = someBytes(30000000);
    Listener early;
    configuration->setBaseUrl(early.url());
    auto reader = std::async(std::launch::async, [&] {
        early.readSlowly(0ms, 64, 64, "HTTP/1.1 413 Too Large\r\nContent-Length: 3\r\n\r\nwhy");
    });
    const auto body = std::make_shared<StreamBody>(std::make_shared<std::istringstream>(bytes), bytes.size());
    const auto answer = client->callApi("/x", "POST", {}, body, {}, {}, {}, "a/b").get();
    EXPECT_EQ(answer.status_code(), 413);
    EXPECT_EQ(answer.extract_string(true).get(), "why");
    configuration->setTransport(nullptr);
    client.reset();
    reader.get();
}

TEST_F(TransportTest, AProxyCarriesCalls) {
    // The HTTP library never frees the credentials that it decrypts.
    turnLeakCheckOff();
    RecordingServer proxy("http:"); // takes any target
    proxy.reply(Reply::json("{}"));
    web::web_proxy settings(proxy.origin());
    settings.set_credentials({"user", "secret"});
    setenv("no_proxy", "*", 1); // That is about proxies of the environment.
    configuration->getHttpConfig().set_proxy(settings);
    configuration->setBaseUrl("http://far.test:81/b");
    EXPECT_EQ(endOf(list(client)), "ok");
    const Request request = proxy.takeRequest();
    EXPECT_EQ(request.target, "http://far.test:81/b/sv1.2/Repositories/Varnel.Forms--L/Schemas/Schema");
    EXPECT_EQ(request.header("Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    EXPECT_EQ(request.header("Cache-Control") + request.header("Pragma"), "no-store, no-cacheno-cache");
    proxy.reply(Reply::json("{}"));
    client->callApi("/./c/../d", "GET", {}, nullptr, {}, {}, {}, "").get();
    EXPECT_EQ(proxy.takeRequest().target, "http://far.test:81/b/./c/../d") << "as it was given";
    // What is private in a URL stays here.
    proxy.reply(Reply::json("{}"));
    configuration->setBaseUrl("http://who:what@far.test:81/b");
    configuration->getDefaultHeaders().erase("Authorization");
    EXPECT_EQ(endOf(list(client)), "ok");
    const Request other = proxy.takeRequest();
    EXPECT_EQ(other.target, request.target);
    EXPECT_FALSE(other.has("Authorization"));
    proxy.reply(Reply::redirect(302, "http://who:what@far.test:8181/x"));
    proxy.reply(Reply::json("{}"));
    EXPECT_EQ(endOf(list(client)), "ok");
    EXPECT_EQ(proxy.requests().back().target, "http://far.test:8181/x") << "redirects to other hosts, too";
    unsetenv("no_proxy");
    EXPECT_TRUE(proxy.takeErrors().empty());
}

TEST_F(TransportTest, RequestsAreTheSameByteForByte) {
    const auto callAll = [&] {
        server.replyAlways(Reply::json("{}"));
        const std::size_t before = server.requests().size();
        const auto body = std::make_shared<JsonBody>(web::json::value(1));
        for (const char* method : {"GET", "POST", "PUT", "DELETE", "PATCH"}) {
            client
                ->callApi("/a%20b//c?d=e%", method, {{"f", "g h"}}, nullptr, {{"X-Empty", ""}, {"x", "ü"}}, {}, {}, "")
                .get();
        }
        client->callApi("/x", "POST", {}, body, {{"Content-Type", "own/type"}}, {}, {}, "a/b").get();
        list(client).get();
        auto requests = server.requests();
        requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
        return requests;
    };
    const auto chosen = callAll();
    configuration->setTransport(freshConnections());
    const auto usual = callAll();
    ASSERT_EQ(chosen.size(), usual.size());
    for (std::size_t i = 0; i < usual.size(); ++i) {
        EXPECT_EQ(chosen[i].method + chosen[i].target + chosen[i].body,
                  usual[i].method + usual[i].target + usual[i].body);
        EXPECT_EQ(chosen[i].headers, usual[i].headers);
    }
}

TEST_F(TransportTest, ATransportOfOnesOwnAnswersCalls) {
    const auto replay = std::make_shared<ReplayTransport>();
    configuration->setTransport(replay);
    const std::string large = "{\"instances\":[" + std::string(200000, ' ') + "{}]}";
    replay->answer({200, "OK", {}, large});
    EXPECT_EQ(list(client).get()->getInstances().size(), 1U);
    replay->answer({404, "Not Found", {}, "why"});
    EXPECT_EQ(apiErrorOf([&] { list(client).get(); }), "404 error calling select_SchemasSchema: Not Found|why");
    replay->answer({302, "", {{"Location", "/base/next"}}, ""});
    replay->answer({200, "OK", {{"Content-Type", "application/octet-stream"}}, large});
    const auto saved = download(client->with(CallOptions().saveTo(target))).get();
    EXPECT_EQ(bytesOf(*saved.getData()), large);
    replay->answer({204, "", {}, ""});
    SchemaApi(client).delete_SchemasSchema_instanceId("L", "i").get();
    for (const auto& [base, next] :
         {std::pair("https://far.test", "https://far.test:443/x"), {"http://far.test:80/", "http://far.test/x"}}) {
        configuration->setBaseUrl(base);
        replay->answer({302, "", {{"Location", next}}, ""});
        replay->answer({204, "", {}, ""});
        SchemaApi(client).delete_SchemasSchema_instanceId("L", "i").get();
        EXPECT_TRUE(replay->sent().back().headers.has("Authorization")) << next << " is the same service";
    }
    EXPECT_EQ(endOf(list(client)), "http_exception");
    pplx::cancellation_token_source canceled;
    canceled.cancel();
    EXPECT_EQ(endOf(list(client->with(CallOptions().cancelOn(canceled.get_token())))), "canceled");
    const auto sent = replay->sent();
    EXPECT_EQ(sent.size(), 10U);
    EXPECT_EQ(sent.at(3).url.to_string(), server.url() + "/next");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TransportTest, ATransportOfOnesOwnReadsBodiesInAllWays) {
    struct Reading final : Transport {
        pplx::task<web::http::http_response> send(const web::uri&, const web::http::client::http_client_config&,
                                                  web::http::http_request request,
                                                  const pplx::cancellation_token&) override {
            shown = request.to_string();
            if (bytewise == 0) {
                taken = request.extract_string(true).get();
            } else {
                taken.clear();
                auto body = request.body().streambuf();
                for (int byte = body.sbumpc(); byte >= 0 && taken.size() < bytewise; byte = body.sbumpc()) {
                    taken += static_cast<char>(byte);
                }
                left = body.in_avail();
                const bool moves = body.seekpos(1, std::ios_base::in) == 1;
                second = moves ? body.sbumpc() : -1;
                const bool movesOn = body.seekoff(-1, std::ios_base::cur, std::ios_base::in) == 1;
                third = movesOn ? body.sbumpc() : -1;
            }
            return pplx::task_from_result(web::http::http_response(204));
        }
        utility::string_t shown, taken;
        std::size_t bytewise = 0, left = 1;
        int second = 0, third = 0;
    };
    const auto reading = std::make_shared<Reading>();
    configuration->setTransport(reading);
    const auto expectBody = [&](const std::string& body) {
        EXPECT_EQ(reading->taken, body);
        EXPECT_NE(reading->shown.find(body), std::string::npos) << reading->shown;
    };
    client
        ->callApi("/x", "POST", {}, std::make_shared<JsonBody>(web::json::value("text")), {}, {}, {},
                  "application/json")
        .get();
    expectBody("\"text\"");
    const auto stream = std::make_shared<StreamBody>(std::make_shared<std::istringstream>("a stream"), 8);
    client->callApi("/x", "POST", {}, stream, {}, {}, {}, "text/plain").get();
    expectBody("a stream");
    client->callApi("/x", "POST", {}, nullptr, {}, {{"a", "b c"}}, {}, "application/x-www-form-urlencoded").get();
    expectBody("a=b%20c");
    fs::create_directories(folder);
    std::ofstream(target) << "a file";
    client->callApi("/x", "POST", {}, StreamBody::ofFile(target), {}, {}, {}, "text/plain").get();
    expectBody("a file");
    reading->bytewise = 100;
    client->callApi("/x", "POST", {}, StreamBody::ofFile(target), {}, {}, {}, "text/plain").get();
    expectBody("a file");
    struct Ended final : std::stringbuf {
        using std::stringbuf::stringbuf;
        std::streamsize showmanyc() override { return -1; } // as a buffer tells that no more will come
    } ending("ends");
    const auto told = std::make_shared<StreamBody>(std::make_shared<std::istream>(&ending), 4);
    client->callApi("/x", "POST", {}, told, {}, {}, {}, "text/plain").get();
    expectBody("ends");
    EXPECT_EQ(reading->left, 0U);
    EXPECT_EQ(reading->second, 'n');
    EXPECT_EQ(reading->third, 'n');
}

/// Answers with a body that the test writes, piece by piece: in the stream that is there for it, or in one of its own.
struct WritingTransport final : Transport {
    explicit WritingTransport(bool isOfItsOwn) : isOwn(isOfItsOwn), out(own) {}
    ~WritingTransport() override {
        for (const auto& answer : answers) {
            answer._get_impl()->_complete(0);
        }
    }
    pplx::task<web::http::http_response> send(const web::uri&, const web::http::client::http_client_config&,
                                              web::http::http_request request,
                                              const pplx::cancellation_token&) override {
        web::http::http_response response(200);
        if (isOwn) {
            response.set_body(stream, length.empty() ? "application/json" : "application/octet-stream");
        } else {
            response._get_impl()->set_outstream(request._get_impl()->_response_stream(), false);
            out = request._get_impl()->_response_stream().streambuf();
        }
        if (!length.empty()) {
            response.headers().add("Content-Length", length);
        }
        answers.push_back(response);
        return pplx::task_from_result(response);
    }
    void write(const std::string& bytes) {
        EXPECT_EQ(out.putn_nocopy(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).get(), bytes.size());
    }
    /// As the HTTP library does it on Windows with what was compressed.
    void writeInPlace(const std::string& bytes) {
        uint8_t* const place = out.alloc(bytes.size() + 1);
        ASSERT_NE(place, nullptr);
        std::copy(bytes.begin(), bytes.end(), place);
        out.commit(bytes.size());
    }
    const bool isOwn;
    concurrency::streams::producer_consumer_buffer<uint8_t> own;
    concurrency::streams::istream stream = own.create_istream();
    concurrency::streams::streambuf<uint8_t> out;
    std::vector<web::http::http_response> answers;
    std::string length;
};

TEST_F(TransportTest, BodiesAreReadAsTheyComeIn) {
    const auto writing = std::make_shared<WritingTransport>(false);
    configuration->setTransport(writing);
    auto in = client->callApi("/x", "GET", {}, nullptr, {}, {}, {}, "").get().body().streambuf();
    auto& out = writing->out;
    const auto none = concurrency::streams::char_traits<uint8_t>::requires_async();
    constexpr auto end = concurrency::streams::char_traits<uint8_t>::eof();
    std::string bytes(1000, '.');
    const auto place = reinterpret_cast<uint8_t*>(bytes.data());
    const auto start = [&](std::size_t size) {
        bytes.assign(size, '.');
        return in.getn(place, size);
    };
    uint8_t* block = nullptr;
    std::size_t size = 0;
    EXPECT_FALSE(in.acquire(block, size));
    EXPECT_EQ(in.sgetc(), none);
    EXPECT_EQ(in.sbumpc(), none);
    EXPECT_EQ(in.scopy(place, 1), static_cast<std::size_t>(none));
    // A read waits for all that it asks for.
    const auto five = start(5);
    writing->write("abcd");
    EXPECT_FALSE(five.is_done());
    writing->write("efgh");
    EXPECT_EQ(soon(five), 5U);
    EXPECT_EQ(bytes, "abcde");
    EXPECT_EQ(in.in_avail(), 3U);
    EXPECT_EQ(in.getpos(std::ios_base::in), 5);
    EXPECT_EQ(out.getpos(std::ios_base::out), 8);
    // Some only look.
    EXPECT_EQ(in.scopy(place, 2), 2U);
    EXPECT_EQ(bytes, "fgcde");
    EXPECT_EQ(in.scopy(place, 4), static_cast<std::size_t>(none));
    EXPECT_EQ(in.sgetc(), 'f');
    EXPECT_EQ(in.getc().get(), 'f');
    EXPECT_EQ(in.sbumpc(), 'f');
    EXPECT_EQ(in.nextc().get(), 'h');
    EXPECT_EQ(in.bumpc().get(), 'h');
    const auto byte = in.getc();
    EXPECT_FALSE(byte.is_done());
    EXPECT_EQ(out.putc('i').get(), 'i');
    EXPECT_EQ(soon(byte), 'i');
    EXPECT_EQ(in.sgetc(), 'i');
    const auto next = in.nextc();
    EXPECT_FALSE(next.is_done());
    writing->write("jk");
    EXPECT_EQ(soon(next), 'j');
    // What is flushed is all there is for now.
    const auto flushed = start(10);
    EXPECT_FALSE(flushed.is_done());
    out.sync().get();
    EXPECT_EQ(soon(flushed), 2U);
    EXPECT_EQ(bytes.substr(0, 3), "jk.");
    writing->write("jklm");
    out.sync().get();
    EXPECT_EQ(soon(start(2)), 2U);
    EXPECT_EQ(soon(start(10)), 2U);
    EXPECT_EQ(bytes.substr(0, 3), "lm.");
    const auto more = start(3);
    writing->write("l");
    EXPECT_FALSE(more.is_done());
    // Pieces of any size are read across, or as they lie there.
    const std::string large = std::string(699, 'x') + 'y';
    writing->write("m" + large);
    EXPECT_EQ(soon(more), 3U);
    EXPECT_EQ(bytes, "lmx");
    writing->write("n");
    writing->write(large);
    EXPECT_EQ(start(705).get(), 705U);
    EXPECT_EQ(bytes, large.substr(1) + "n" + large.substr(0, 5));
    ASSERT_TRUE(in.acquire(block, size));
    EXPECT_EQ(std::string(block, block + size), large.substr(5));
    writing->write("z");
    uint8_t* same = nullptr;
    ASSERT_TRUE(in.acquire(same, size));
    EXPECT_EQ(same, block) << "it may be read while more comes";
    in.release(block, 694);
    ASSERT_TRUE(in.acquire(block, size));
    EXPECT_EQ(std::string(block, block + size), "y");
    EXPECT_EQ(in.sbumpc(), 'y');
    // At the end, there is less.
    const auto last = start(2);
    EXPECT_FALSE(last.is_done());
    writing->writeInPlace("Q");
    EXPECT_EQ(soon(last), 2U);
    EXPECT_EQ(bytes, "zQ");
    writing->write("T");
    EXPECT_EQ(in.sbumpc(), 'T');
    const auto atTheEnd = start(2);
    writing->writeInPlace("R");
    EXPECT_EQ(in.in_avail(), 1U);
    out.close(std::ios_base::out).get();
    EXPECT_EQ(soon(atTheEnd), 1U);
    EXPECT_EQ(bytes, "R.");
    EXPECT_EQ(start(2).get(), 0U);
    writing->writeInPlace("S");
    EXPECT_EQ(in.in_avail(), 0U) << "it is closed";
    EXPECT_TRUE(in.is_eof());
    EXPECT_EQ(in.sbumpc(), end);
    EXPECT_EQ(in.nextc().get(), end);
    EXPECT_EQ(out.putc('o').get(), end);
    size = 1;
    EXPECT_TRUE(in.acquire(block, size));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0U);
    EXPECT_EQ(out.getpos(std::ios_base::out), end);
}

TEST_F(TransportTest, BodiesThatFailWhileTheyAreReadSayWhy) {
    const auto writing = std::make_shared<WritingTransport>(false);
    configuration->setTransport(writing);
    auto in = client->callApi("/x", "GET", {}, nullptr, {}, {}, {}, "").get().body().streambuf();
    const auto out = writing->out;
    writing->write("ab");
    uint8_t byte = 0;
    EXPECT_EQ(in.getn(&byte, 1).get(), 1U);
    EXPECT_EQ(byte, 'a');
    auto unread = client->callApi("/x", "GET", {}, nullptr, {}, {}, {}, "").get().body().streambuf();
    unread.close(std::ios_base::in).get();
    writing->write("cd");
    EXPECT_FALSE(unread.can_read());
    EXPECT_EQ(unread.in_avail(), 0U) << "nobody will ask for it";
    uint8_t* block = nullptr;
    std::size_t size = 0;
    writing->out.close(std::ios_base::out).get();
    EXPECT_FALSE(unread.acquire(block, size));
    writing->out = out;
    EXPECT_EQ(in.sbumpc(), 'b');
    uint8_t both[2] = {};
    const auto first = in.getn(both, 1), second = in.getn(both + 1, 1), third = in.getn(&byte, 1);
    writing->write("efg");
    EXPECT_EQ(soon(first) + soon(second) + soon(third), 3U) << "each in its turn";
    EXPECT_EQ(std::string(both, both + 2) + static_cast<char>(byte), "efg");
    const auto waiting = in.nextc();
    writing->out.close(std::ios_base::out, std::make_exception_ptr(std::range_error("first"))).get();
    writing->out.close(std::ios_base::out, std::make_exception_ptr(std::range_error("second"))).get();
    EXPECT_EQ(messageOf<std::range_error>([&] { soon(waiting); }), "first");
    EXPECT_EQ(messageOf<std::range_error>([&] { in.getn(&byte, 1).get(); }), "first");
    const auto received = std::make_shared<std::atomic<uint64_t>>();
    const auto observed = list(client->with(CallOptions().observer(
        std::make_shared<Observer>([received](const CallEvent& event) { *received = event.bytesReceived; }))));
    writing->writeInPlace("{}");
    writing->answers.back()._get_impl()->_complete(2);
    soon(observed);
    for (int i = 0; i < 2000 && *received == 0; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(*received, 2U);
    const auto failing = client->with(CallOptions().onProgress([](const auto&) { throw std::range_error("own"); }));
    const auto counted = list(failing);
    writing->writeInPlace("{}");
    EXPECT_EQ(messageOf<std::range_error>([&] { soon(counted); }), "own");
    EXPECT_FALSE(writing->out.can_write());
}

TEST_F(TransportTest, ABodyOfTheTransportsOwnIsTakenToItsEnd) {
    const auto answerOf = [&](const std::shared_ptr<WritingTransport>& writing) {
        configuration->setTransport(writing);
        return list(client);
    };
    const std::string large = "{\"instances\":[" + std::string(200000, ' ');
    const auto late = std::make_shared<WritingTransport>(true);
    const auto lateAnswer = answerOf(late);
    late->write(large);
    late->write("{}]}");
    EXPECT_FALSE(lateAnswer.is_done());
    late->out.close(std::ios_base::out).get();
    EXPECT_EQ(soon(lateAnswer)->getInstances().size(), 1U);
    const auto broken = std::make_shared<WritingTransport>(true);
    broken->write(large);
    broken->out.close(std::ios_base::out, std::make_exception_ptr(std::range_error("broken"))).get();
    EXPECT_EQ(messageOf<std::range_error>([&] { soon(answerOf(broken)); }), "broken");
    const auto less = std::make_shared<WritingTransport>(true);
    less->length = "3";
    less->write("12");
    less->out.close(std::ios_base::out).get();
    configuration->setTransport(less);
    EXPECT_EQ(endOf(download(client->with(CallOptions().saveTo(target)))), "http_exception");
    EXPECT_TRUE(files().empty()) << "it was not all";
    const auto closed = std::make_shared<WritingTransport>(true);
    closed->own.close(std::ios_base::in).get();
    EXPECT_EQ(endOf(answerOf(closed)), "the body of the response is closed");
}

#if defined(FORMS_TEST_CURL)

class CurlTransportTest : public TransportTest {
protected:
    void SetUp() override {
        if (!isOverCurl()) {
            GTEST_SKIP() << "it is about the curl transport";
        }
    }
    static Reply kept(const Reply& reply = Reply::json("{}")) { return reply.endingWith(Ending::KeepOpen); }
};

TEST_F(CurlTransportTest, ConnectionsAreKeptForThoseWhoShareTheTransport) {
    server.replyAlways(kept());
    for (int i = 0; i < 3; ++i) {
        list(client).get();
    }
    EXPECT_EQ(server.connections(), 1U);
    const auto other = std::make_shared<ApiConfiguration>(*configuration);
    list(std::make_shared<ApiClient>(other)).get();
    EXPECT_EQ(server.connections(), 1U);
    other->setTransport(chosenTransport());
    list(std::make_shared<ApiClient>(other)).get();
    EXPECT_EQ(server.connections(), 2U);
    other->setTransport(nullptr);
    EXPECT_TRUE(server.waitForCloses(1)) << "nobody has the other transport any more";
    list(client).get();
    EXPECT_EQ(server.connections(), 2U);
    CurlOptions options;
    options.idleConnections = 0;
    configuration->setTransport(std::make_shared<CurlTransport>(options));
    EXPECT_TRUE(server.waitForCloses(2));
    list(client).get();
    EXPECT_TRUE(server.waitForCloses(3)) << "none is kept";

    // Several are.
    configuration->setTransport(chosenTransport());
    server.replyAlways(kept(Reply::raw("").then(100ms, Reply::json("{}").pieces[0].bytes)));
    const auto connections = server.connections();
    for (int round = 0; round < 2; ++round) {
        std::vector<decltype(list(client))> tasks(3);
        for (auto& task : tasks) {
            task = list(client);
        }
        for (const auto& task : tasks) {
            EXPECT_EQ(endOf(task), "ok");
        }
    }
    EXPECT_EQ(server.connections(), connections + 3);
}

TEST_F(CurlTransportTest, WhatMayNotBeRepeatedIsSentOnce) {
    const auto insert = [this] { return endOf(SchemaApi(client).insert_SchemasSchema("L", boost::none)); };
    // The service closes idle connections: in order, and while the next request is on its way.
    for (const bool resets : {false, true}) {
        for (int i = 0; i < 3; ++i) {
            server.reply(kept());
            list(client).get(); // leaves a kept connection
            server.reply(kept().then(resets ? 0ms : 20ms, "").endingWith(resets ? Ending::Reset : Ending::Close));
            EXPECT_EQ(insert(), "ok");
        }
    }
    EXPECT_EQ(server.requests().size(), 12U);
    // One that dies without an answer may have had its effect.
    server.reply(kept());
    list(client).get();
    server.reply(Reply::raw("").endingWith(Ending::Reset));
    EXPECT_NE(insert(), "ok");
    EXPECT_EQ(server.requests().size(), 14U);
    // A reading is repeated where the connection was a kept one.
    configuration->setTransport(chosenTransport());
    server.reply(kept());
    list(client).get();
    server.reply(Reply::raw("").endingWith(Ending::Reset));
    server.reply(kept());
    EXPECT_EQ(endOf(list(client)), "ok");
    EXPECT_EQ(server.requests().size(), 17U);
    // So is what replaces, with its whole body.
    server.reply(Reply::raw("").endingWith(Ending::Reset));
    server.reply(kept());
    const auto body = std::make_shared<StreamBody>(std::make_shared<std::istringstream>("bytes"), 5);
    std::atomic<uint64_t> most = 0;
    const auto watched = client->with(CallOptions().onProgress([&most](const Progress& progress) {
        most = progress.direction == Progress::Direction::Upload ? std::max<uint64_t>(most, progress.bytes) : +most;
    }));
    EXPECT_EQ(endOf(watched->callApi("/x", "PUT", {}, body, {}, {}, {}, "a/b")), "ok");
    EXPECT_EQ(most, 5U) << "counted anew";
    EXPECT_EQ(server.requests().size(), 19U);
    EXPECT_EQ(server.requests().back().body, "bytes");
}

TEST_F(CurlTransportTest, FailuresHaveCodes) {
    const std::string nobody = RecordingServer().url();
    configuration->setBaseUrl(nobody);
    EXPECT_EQ(endOf(list(client)), "refused");
    configuration->setBaseUrl("http://nowhere.invalid");
    std::string said;
    const auto codeOfCall = [&] {
        try {
            list(client).get();
        } catch (const http_exception& error) {
            said = error.what();
            return error.error_code();
        }
        return std::error_code();
    };
    EXPECT_EQ(codeOfCall().value(), HOST_NOT_FOUND);
    EXPECT_NE(said.find("nowhere.invalid"), std::string::npos) << said;
    configuration->setBaseUrl(server.url());
    configuration->getHttpConfig().set_proxy(web::web_proxy("http://nowhere.invalid:1"));
    EXPECT_EQ(codeOfCall().value(), HOST_NOT_FOUND);
    configuration->getHttpConfig().set_proxy({});
    for (const auto& [reply, code] : std::initializer_list<std::pair<Reply, std::errc>>{
             {Reply::raw(""), std::errc::connection_aborted},
             {Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n{"), std::errc::connection_aborted},
             {Reply::raw("").endingWith(Ending::Reset), std::errc::connection_reset},
             {Reply::raw("NONSENSE\r\n\r\n"), std::errc::protocol_error}}) {
        configuration->setTransport(chosenTransport());
        server.reply(reply);
        EXPECT_EQ(codeOfCall(), code);
    }
    configuration->getHttpConfig().set_timeout(300ms);
    server.replyAlways(silent);
    std::vector<decltype(list(client))> tasks(8);
    for (auto& task : tasks) {
        task = list(client);
    }
    for (const auto& task : tasks) { // most of them in the same round
        EXPECT_EQ(endOf(task), "late");
    }
}

TEST_F(CurlTransportTest, CancelingEndsWhatOAuthAuthorizes) {
    using namespace web::http::oauth2::experimental;
    oauth2_config oauth("id", "key", "http://a/", "http://t/", "http://r/");
    oauth.set_token(oauth2_token("token"));
    configuration->getHttpConfig().set_oauth2(oauth);
    configuration->getDefaultHeaders().erase("Authorization");
    server.reply(Reply::raw("").endingWith(Ending::KeepOpen));
    pplx::cancellation_token_source source;
    const auto call = list(client->with(CallOptions().cancelOn(source.get_token())));
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer token");
    source.cancel();
    EXPECT_EQ(endOf(call), "canceled");
    EXPECT_TRUE(server.waitForCloses(1)) << "the transfer has ended, too";
}

TEST_F(CurlTransportTest, StreamsThatWriteLaterGetAllThatComes) {
    const std::string bytes = someBytes(300000);
    for (const std::string& body : {bytes, std::string("{}")}) {
        const auto out = concurrency::streams::fstream::open_ostream(target).get();
        web::http::http_request request;
        request.set_request_uri("x");
        request.set_response_stream(out);
        std::atomic<uint64_t> last = 0;
        request.set_progress_handler([&last](auto, uint64_t count) { last = count; });
        server.reply(Reply::of(200, "OK", "", body));
        const auto answer = CurlTransport().send(server.url(), {}, request, pplx::cancellation_token::none()).get();
        EXPECT_EQ(endOf(answer.content_ready()), "ok");
        EXPECT_EQ(last, body.size());
        EXPECT_TRUE(out.is_open()) << "it is the caller's";
        out.close().get();
        EXPECT_EQ(textOf(target), body) << "calls in flight go on without their transport";
        fs::remove(target);
    }
    // A body whose length nobody knows.
    httplib::Server taking;
    std::string taken;
    taking.Put(".*", [&taken](const httplib::Request& request, httplib::Response&) {
        taken = request.get_header_value("Transfer-Encoding") + " " + request.body;
    });
    const int port = taking.bind_to_any_port("127.0.0.1");
    std::thread listening([&taking] { taking.listen_after_bind(); });
    web::http::http_request put("PUT");
    put.set_body(concurrency::streams::bytestream::open_istream(bytes), "a/b");
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(endOf(CurlTransport().send(url, {}, put, pplx::cancellation_token::none())), "ok");
    taking.stop();
    listening.join();
    EXPECT_EQ(taken, "chunked " + bytes);
}

TEST_F(CurlTransportTest, ABodyEndsWhenItsLastPieceIsWritten) {
    struct Late final : concurrency::streams::details::basic_producer_consumer_buffer<uint8_t> {
        Late() : basic_producer_consumer_buffer(512) {}
        pplx::task<std::size_t> _putn(const uint8_t* bytes, std::size_t size) override {
            taken.append(reinterpret_cast<const char*>(bytes), size);
            return pplx::create_task(written).then([size] { return size; });
        }
        std::string taken;
        pplx::task_completion_event<void> written;
    };
    struct Buffer final : concurrency::streams::streambuf<uint8_t> {
        explicit Buffer(const std::shared_ptr<Late>& late) : streambuf(late) {}
    };
    const auto late = std::make_shared<Late>();
    web::http::http_request request;
    request.set_request_uri("x");
    request.set_response_stream(Buffer(late).create_ostream());
    server.reply(Reply::of(200, "OK", "", "last"));
    auto transport = std::make_unique<CurlTransport>();
    const auto answer = transport->send(server.url(), {}, request, pplx::cancellation_token::none()).get();
    const auto body = answer.content_ready();
    std::this_thread::sleep_for(100ms); // in which the transfer ends
    transport.reset();
    std::this_thread::sleep_for(100ms); // in which its thread would
    EXPECT_FALSE(body.is_done());
    late->written.set();
    EXPECT_EQ(endOf(body), "ok");
    EXPECT_EQ(late->taken, "last");

    const auto never = std::make_shared<Late>();
    request.set_response_stream(Buffer(never).create_ostream());
    server.reply(stalled);
    pplx::cancellation_token_source source;
    const auto cut = CurlTransport().send(server.url(), {}, request, source.get_token()).get().content_ready();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(cut.is_done());
    source.cancel();
    EXPECT_EQ(endOf(cut), "canceled") << "without waiting for what is being written";
    never->written.set();

    const auto broken = std::make_shared<Late>();
    request.set_response_stream(Buffer(broken).create_ostream());
    server.reply(Reply::of(200, "OK", "", "last"));
    const auto bad =
        CurlTransport().send(server.url(), {}, request, pplx::cancellation_token::none()).get().content_ready();
    broken->written.set_exception(std::range_error("full"));
    EXPECT_EQ(messageOf<std::range_error>([&] { bad.get(); }), "full");

    // While the caller's stream writes, the service is not to blame for its silence.
    const auto slow = std::make_shared<Late>();
    request.set_response_stream(Buffer(slow).create_ostream());
    web::http::client::http_client_config settings;
    settings.set_timeout(1200ms);
    server.reply(Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nfir").then(1500ms, "st."));
    const auto whole =
        CurlTransport().send(server.url(), settings, request, pplx::cancellation_token::none()).get().content_ready();
    std::this_thread::sleep_for(800ms);
    slow->written.set();
    EXPECT_EQ(endOf(whole), "ok");
    EXPECT_EQ(slow->taken, "first.");
}

TEST_F(CurlTransportTest, SettingsAreHonouredOrRefused) {
    server.replyAlways(kept());
    auto& settings = configuration->getHttpConfig();
    const auto refusal = [&] { return messageOf<std::invalid_argument>([&] { list(client); }); };
    settings.set_tlsext_sni_enabled(false);
    EXPECT_EQ(refusal(), "the curl transport can't keep the server's name out of TLS");
    settings.set_tlsext_sni_enabled(true);
    settings.set_proxy(web::web_proxy(web::web_proxy::use_auto_discovery));
    EXPECT_EQ(refusal(), "the curl transport can't discover a proxy; name it");
    EXPECT_TRUE(server.requests().empty());
    settings.set_proxy(web::web_proxy());
    // A proxy of the environment, unless it says that there is none for this host.
    setenv("http_proxy", RecordingServer().origin().c_str(), 1);
    CurlOptions options;
    options.proxyFromEnvironment = true;
    const auto environment = std::make_shared<CurlTransport>(options);
    EXPECT_EQ(endOf(list(client)), "ok") << "it is ignored";
    configuration->setTransport(environment);
    EXPECT_EQ(endOf(list(client)), "refused");
    configuration->getHttpConfig().set_proxy(web::web_proxy(web::web_proxy::disabled));
    EXPECT_EQ(endOf(list(client)), "ok");
    configuration->getHttpConfig().set_proxy(web::web_proxy());
    setenv("no_proxy", "127.0.0.1", 1);
    EXPECT_EQ(endOf(list(client)), "ok");
    unsetenv("http_proxy");
    unsetenv("no_proxy");
}

#if defined(FORMS_TEST_NGHTTPD)

TEST_F(CurlTransportTest, SpeaksHttp2WhereTheServiceOffersIt) {
    const std::string free = RecordingServer().origin(), port = free.substr(free.rfind(':') + 1);
    const TlsService identity;
    std::ofstream(folder / "key") << identity.key();
    std::ofstream(folder / "certificate") << identity.certificate();
    const fs::path schemas = folder / "sv1.2/Repositories/Varnel.Forms--L/Schemas";
    fs::create_directories(schemas);
    std::ofstream(schemas / "Schema") << "{}";
    // It speaks nothing else, and gives back what it gets.
    std::string words[] = {
        FORMS_TEST_NGHTTPD,    "-a", "127.0.0.1", "--echo-upload", "-d", folder, port, folder / "key",
        folder / "certificate"};
    std::vector<char*> arguments;
    for (auto& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    pid_t process = 0;
    ASSERT_EQ(posix_spawn(&process, arguments[0], nullptr, nullptr, arguments.data(), environ), 0);
    const auto end = std::shared_ptr<void>(nullptr, [process](auto) {
        kill(process, SIGKILL);
        waitpid(process, nullptr, 0);
    });
    configuration->setBaseUrl("https://127.0.0.1:" + port);
    configuration->getHttpConfig().set_validate_certificates(false);
    RetryPolicy untilItListens;
    untilItListens.attempts = 1000;
    untilItListens.longestPause = 20ms;
    EXPECT_EQ(endOf(list(client->with(CallOptions().retry(untilItListens)))), "ok");
    const std::size_t sockets = openSockets();
    for (int round = 0; round < 5; ++round) { // one alone seldom shows a stream that is forgotten
        std::vector<decltype(list(client))> tasks;
        for (int i = 0; i < 64; ++i) {
            tasks.push_back(list(client));
        }
        EXPECT_LE(openSockets(), sockets) << "on one connection";
        for (const auto& task : tasks) {
            ASSERT_EQ(endOf(task), "ok");
        }
    }
    std::vector<std::shared_ptr<Transport>> kept; // so that none closes its connections meanwhile
    const auto socketsFor = [&](std::size_t calls) {
        kept.push_back(configuration->getTransport());
        const std::size_t others = openSockets();
        configuration->setTransport(chosenTransport());
        std::vector<decltype(list(client))> tasks;
        for (std::size_t i = 0; i < calls; ++i) {
            tasks.push_back(list(client));
        }
        for (const auto& task : tasks) {
            EXPECT_EQ(endOf(task), "ok");
        }
        return openSockets() - others;
    };
    EXPECT_EQ(socketsFor(8), socketsFor(1)) << "those that begin at once wait for the first one's connection";
    const std::string bytes = someBytes(300000);
    const auto body = std::make_shared<BinaryBody>(bytes.data(), bytes.size());
    EXPECT_EQ(client->callApi("/x", "PUT", {}, body, {}, {}, {}, "a/b").get().extract_string(true).get(), bytes);
    EXPECT_EQ(messageOf<ApiException>([&] { SchemaApi(client).select_SchemasSchema("M").get(); }),
              "error calling select_SchemasSchema: ");
    CurlOptions options;
    options.http2 = false;
    configuration->setTransport(std::make_shared<CurlTransport>(options));
    EXPECT_EQ(endOf(list(client)), "http_exception");
}

#endif

TEST_F(CurlTransportTest, LimitsHold) {
    server.reply(Reply::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Late: 1\r\n\r\n"));
    const auto chunked = get(client).get();
    chunked.content_ready().get();
    EXPECT_FALSE(chunked.headers().has("X-Late")) << "a trailer is no header";
    const Reply longOne = Reply::of(200, "OK", "X: " + std::string(60000, 'x') + "\r\n", "{}");
    server.reply(longOne);
    EXPECT_EQ(endOf(list(client)), "ok") << "which is less than usual ones";
    CurlOptions options;
    options.headerSize = 1000;
    configuration->setTransport(std::make_shared<CurlTransport>(options));
    const std::string long600(600, 'x');
    server.reply(Reply::of(200, "OK", "X: " + long600 + "\r\nY: " + long600 + "\r\n", "{}"));
    try {
        list(client).get();
        ADD_FAILURE() << "it is too long";
    } catch (const http_exception& error) {
        EXPECT_EQ(error.error_code(), std::errc::message_size);
        EXPECT_STREQ(error.what(), "the header of the answer is too long");
    }
    server.replyAlways(kept(Reply::raw("").then(20ms, Reply::json("{}").pieces[0].bytes)));
    for (const bool isForAll : {false, true}) {
        options.connections = isForAll ? 1 : 0;
        options.connectionsPerHost = isForAll ? 0 : 1;
        configuration->setTransport(std::make_shared<CurlTransport>(options));
        const std::size_t before = server.connections();
        std::vector<decltype(list(client))> tasks;
        for (int i = 0; i < 5; ++i) {
            tasks.push_back(list(client));
        }
        for (const auto& task : tasks) {
            EXPECT_EQ(endOf(task), "ok");
        }
        EXPECT_EQ(server.connections(), before + 1);
    }
    // Once a call has its connection, the time-out begins anew.
    configuration->getHttpConfig().set_timeout(1200ms);
    server.replyAlways(kept(Reply::raw("").then(700ms, Reply::json("{}").pieces[0].bytes)));
    const auto first = list(client), waiting = list(client);
    EXPECT_EQ(endOf(first) + endOf(waiting), "okok");
    configuration->getHttpConfig().set_timeout(30s);
    options.stallBytesPerSecond = 1000;
    options.stallTime = 1s;
    configuration->setTransport(std::make_shared<CurlTransport>(options));
    server.reply(Reply::raw("HTTP/1.1 200 OK\r\n\r\n").then(100ms, "x", 150));
    EXPECT_EQ(endOf(list(client)), "late");
    options.stallTime = 0s;
    // libcurl counts whole seconds, and begins at two; without any, nothing is kept.
    for (const auto idle : {1s, 0s}) {
        options.idleTime = idle;
        configuration->setTransport(std::make_shared<CurlTransport>(options));
        const std::size_t fresh = server.connections();
        list(client).get();
        std::this_thread::sleep_for(2100ms * idle.count());
        list(client).get();
        EXPECT_EQ(server.connections(), fresh + 2) << idle.count();
    }
    Listener full(0);
    full.keepOneWaiting();
    options.connectTimeout = 100ms;
    configuration->setTransport(std::make_shared<CurlTransport>(options));
    configuration->setBaseUrl(full.url());
    EXPECT_EQ(endOf(list(client)), "late");
    using Change = std::function<void(CurlOptions&)>;
    for (const Change& change : std::initializer_list<Change>{
             [](CurlOptions& wrong) { wrong.connectTimeout = -1ms; }, [](CurlOptions& wrong) { wrong.stallTime = -1s; },
             [](CurlOptions& wrong) { wrong.stallBytesPerSecond = -1; },
             [](CurlOptions& wrong) { wrong.connections = -1; },
             [](CurlOptions& wrong) { wrong.connectionsPerHost = -1; },
             [](CurlOptions& wrong) { wrong.idleConnections = -1; },
             [](CurlOptions& wrong) { wrong.idleTime = -1s; }}) {
        CurlOptions wrong;
        change(wrong);
        EXPECT_EQ(messageOf<std::invalid_argument>([&] { CurlTransport transport(wrong); }),
                  "a limit of the transport is negative");
    }
}

#endif

} // namespace
} // namespace forms_test
