#include "support/Channel.h"

#include "support/CancellationError.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvane::channel_test {
namespace {

TEST(ChannelTest, deliversEverySentElementInOrderThenTheEnd)
{
    Channel<int> channel;
    std::jthread producer([channel = channel.sender()]() mutable {
        for (int i = 0; i < 1000; ++i) {
            channel.send(i);
        }
        channel.finish();
    });
    for (int i = 0; i < 1000; ++i) {
        auto value = channel.receive();
        ASSERT_TRUE(value.has_value()) << "ended early at " << i;
        ASSERT_EQ(*value, i);
    }
    EXPECT_EQ(channel.receive(), std::nullopt);
    EXPECT_EQ(channel.receive(), std::nullopt) << "the end stays the end";
    EXPECT_FALSE(channel.sender().send(1000)) << "nothing is accepted after the end";
    EXPECT_EQ(channel.receive(), std::nullopt);
}

TEST(ChannelTest, keepsEachProducersOrderAcrossManyProducers)
{
    constexpr int producers = 4;
    constexpr int each = 500;
    Channel<std::pair<int, int>> channel;
    {
        std::vector<std::jthread> threads;
        for (int p = 0; p < producers; ++p) {
            threads.emplace_back([channel = channel.sender(), p]() mutable {
                for (int i = 0; i < each; ++i) {
                    channel.send({p, i});
                }
            });
        }
        std::jthread finisher([channel = channel.sender(), threads = std::move(threads)]() mutable {
            threads.clear(); // joins every producer
            channel.finish();
        });
        int next[producers] = {};
        int received = 0;
        while (auto value = channel.receive()) {
            ASSERT_EQ(value->second, next[value->first]) << "producer " << value->first;
            ++next[value->first];
            ++received;
        }
        EXPECT_EQ(received, producers * each);
    }
}

TEST(ChannelTest, aFailureArrivesAfterWhatWasSentBeforeIt)
{
    Channel<std::string> channel;
    std::jthread producer([channel = channel.sender()]() mutable {
        channel.send("first");
        channel.send("second");
        channel.fail(std::make_exception_ptr(std::runtime_error("volume went away")));
        // The first end wins; neither of these changes anything.
        channel.finish();
        EXPECT_FALSE(channel.send("after the failure"));
    });
    producer.join();

    EXPECT_EQ(channel.receive(), "first");
    EXPECT_EQ(channel.receive(), "second");
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            channel.receive();
            ADD_FAILURE() << "a failed stream looked finished";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "volume went away");
        }
    }
}

TEST(ChannelTest, aNullFailureIsStillAFailure)
{
    Channel<int> channel;
    channel.sender().fail(nullptr);
    EXPECT_THROW(channel.receive(), std::bad_exception);
}

TEST(ChannelTest, aStopWhileWaitingCancelsTheStreamForTheProducer)
{
    Channel<int> channel;
    std::stop_source consumerStop;
    std::atomic<bool> producerSawCancel{false};
    std::jthread producer([channel = channel.sender(), &producerSawCancel]() mutable {
        // Long work that takes the channel's token, as a scan would.
        const std::stop_token token = channel.stopToken();
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait(lock, token, [] { return false; });
        producerSawCancel = channel.isCancelled();
        EXPECT_FALSE(channel.send(1));
    });
    std::jthread stopper([&] { consumerStop.request_stop(); });

    EXPECT_THROW(channel.receive(consumerStop.get_token()), CancellationError);
    producer.join();
    EXPECT_TRUE(producerSawCancel);
    EXPECT_THROW(channel.receive(), CancellationError) << "a cancelled stream stays cancelled";
}

// Cancelling ends production, never what was already delivered: the elements
// sent before the cancel are received in order, then the cancellation, and
// nothing sent after it arrives.
TEST(ChannelTest, aStopOrCancelKeepsWhatWasSentBeforeIt)
{
    std::stop_source requested;
    requested.request_stop();
    struct Case {
        const char* name;
        std::function<std::optional<int>(Channel<int>&)> cancelThenReceive;
    };
    const Case cases[] = {
        {"cancel() by the consumer",
         [](Channel<int>& channel) {
             channel.cancel();
             channel.cancel();
             return channel.receive();
         }},
        {"a stop token already requested",
         [&](Channel<int>& channel) { return channel.receive(requested.get_token()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channel<int> channel;
        Channel<int>::Sender sender = channel.sender();
        ASSERT_TRUE(sender.send(1));
        ASSERT_TRUE(sender.send(2));
        EXPECT_EQ(c.cancelThenReceive(channel), 1);
        EXPECT_TRUE(channel.isCancelled());
        EXPECT_TRUE(channel.stopToken().stop_requested());
        EXPECT_FALSE(sender.send(3));
        sender.finish(); // changes nothing after the cancel
        EXPECT_EQ(channel.receive(requested.get_token()), 2);
        EXPECT_THROW(channel.receive(), CancellationError);
        EXPECT_THROW(channel.receive(), CancellationError) << "a cancelled stream stays cancelled";
    }
}

TEST(ChannelTest, droppingTheLastReceivingHandleCancelsTheStream)
{
    std::optional<Channel<int>::Sender> sender;
    {
        Channel<int> channel;
        sender = channel.sender();
        EXPECT_TRUE(sender->send(1));
        {
            const Channel<int> copy = channel; // copies share the receiving end
        }
        EXPECT_FALSE(sender->isCancelled()) << "a copy went, the first handle still listens";
        EXPECT_FALSE(sender->stopToken().stop_requested());
    }
    EXPECT_TRUE(sender->isCancelled());
    EXPECT_TRUE(sender->stopToken().stop_requested());
    EXPECT_FALSE(sender->send(2));
    const Channel<int>::Sender another = *sender; // a sender keeps nobody listening
    EXPECT_TRUE(another.isCancelled());
}

TEST(ChannelTest, throwIfCancelledThrowsOnlyOnceAStopIsRequested)
{
    std::stop_source stop;
    EXPECT_NO_THROW(throwIfCancelled(stop.get_token()));
    EXPECT_NO_THROW(throwIfCancelled(std::stop_token()));
    stop.request_stop();
    EXPECT_THROW(throwIfCancelled(stop.get_token()), CancellationError);
}

} // namespace
} // namespace korvane::channel_test
