// The host path's cost, the Java host beside the in-process one in the same run:
//   Call/InProcess      one host method call on an in-process host (the desktop's and tests')
//   Call/Jni/NoArg      one call of a Java method without arguments (java.util.ArrayList.clear)
//   Call/Jni/StringArg  one call with a String argument (java.lang.Thread.setName): the text
//                       crosses to UTF-16 and a local reference is made and released
//   Message/InProcess   one message posted by an in-process host and delivered to a component
//   Message/Jni         one message sent from Java (FarmhopNative.sendMessage, a native method
//                       called through JNI) and delivered to the same component
// Messages are delivered in batches of 64, as frames deliver what arrived since the last one.
#include "platform/core/Registry.h"
#include "platform/host/HostBridge.h"
#include "platform/host/InProcessHost.h"

#if FARMHOP_HAVE_JNI
#include "backends/jni/Jni.h"
#include "backends/jni/JniHost.h"
#include "backends/jni/Jvm.h"
#endif

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBatch = 64;

// The receiver of the benchmark's messages.
class BenchReceiver : public platform::Component {
  public:
    static void bind(platform::KindBuilder<BenchReceiver>& k) {
        k.name("BenchReceiver");
        k.message<&BenchReceiver::note>("note");
    }
    void onCreate() override { scene().service<platform::HostBridge>().setMessageTarget(object().name()); }
    void note(std::string s) { heard += s.size(); }
    size_t heard = 0;
};

class PingHost final : public platform::HostActivity {
  public:
    bool call(std::string_view method, const std::vector<std::string>&) override {
        if (method == "ping") {
            ++calls;
            return true;
        }
        if (method == "send") {
            sendMessage("note", "12");
            return true;
        }
        return false;
    }
    long long calls = 0;
};

struct Receiving {
    platform::Scene scene;
    BenchReceiver& receiver;
    Receiving()
        : receiver((platform::kindOf<BenchReceiver>(),
                    scene.createObject("Receiver").addComponent<BenchReceiver>())) {}
};

void BM_Call_InProcess(benchmark::State& state) {
    platform::InProcessHost host;
    host.defineClass<PingHost>("bench.PingHost", "get");
    platform::HostHandle h = host.construct("bench.PingHost");
    const std::vector<std::string> none;
    for (auto _ : state) benchmark::DoNotOptimize(host.call(h, "ping", none));
}
BENCHMARK(BM_Call_InProcess)->Name("Call/InProcess");

void BM_Message_InProcess(benchmark::State& state) {
    Receiving r;
    auto& bridge = r.scene.service<platform::HostBridge>();
    auto& host = bridge.inProcess();
    host.defineClass<PingHost>("bench.PingHost", "get");
    platform::HostHandle h = host.construct("bench.PingHost");
    const std::vector<std::string> none;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) host.call(h, "send", none);
        bridge.deliverPending();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Message_InProcess)->Name("Message/InProcess");

#if FARMHOP_HAVE_JNI

JavaVM* benchVm() {
    static JavaVM* vm = [] {
        jni::JvmSettings s;
        s.classPath = {jni::referenceHostJar()};
        s.options = {"-Xrs", "-XX:-UsePerfData"};
        std::string error;
        JavaVM* v = jni::processJvm(s, &error);
        if (!v) std::fprintf(stderr, "host bench: %s\n", error.c_str());
        return v;
    }();
    return vm;
}

void BM_Call_Jni(benchmark::State& state, const char* cls, const char* method,
                 std::vector<std::string> args) {
    if (!benchVm()) {
        state.SkipWithError("no Java virtual machine");
        return;
    }
    jni::JniHost host(benchVm());
    platform::HostHandle h = host.construct(cls);
    if (!h || !host.call(h, method, args)) {
        state.SkipWithError("the Java object or method is missing");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(host.call(h, method, args));
}
BENCHMARK_CAPTURE(BM_Call_Jni, NoArg, "java.util.ArrayList", "clear", {})->Name("Call/Jni/NoArg");
BENCHMARK_CAPTURE(BM_Call_Jni, StringArg, "java.lang.Thread", "setName", {"bench"})
    ->Name("Call/Jni/StringArg");

void BM_Message_Jni(benchmark::State& state) {
    if (!benchVm()) {
        state.SkipWithError("no Java virtual machine");
        return;
    }
    Receiving r;
    auto& bridge = r.scene.service<platform::HostBridge>();
    bridge.setBackend(std::make_unique<jni::JniHost>(benchVm()));  // registers and attaches sendMessage
    JNIEnv* env = jni::threadEnv(benchVm());
    jni::LocalFrame frame(env, 8);
    jclass native = env->FindClass("farmhop/FarmhopNative");
    jmethodID send = env->GetStaticMethodID(native, "sendMessage",
                                            "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    jstring target = env->NewStringUTF("Receiver");
    jstring method = env->NewStringUTF("note");
    jstring arg = env->NewStringUTF("12");
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) env->CallStaticVoidMethod(native, send, target, method, arg);
        bridge.deliverPending();
    }
    if (r.receiver.heard != static_cast<size_t>(state.iterations()) * kBatch * 2)
        state.SkipWithError("messages went missing");
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Message_Jni)->Name("Message/Jni");

#endif

}  // namespace

BENCHMARK_MAIN();
