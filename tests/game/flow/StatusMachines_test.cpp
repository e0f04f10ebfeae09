/*
 * Checks the two state machines, one for the game flow and one for the screens. Both carry their
 * states as components on their own object and enter the first one during the first frame. A
 * transition leaves the old state, enters the new one and fires the events that Journal writes
 * down, so most tests compare an ordered list of lines. The game-flow machine also executes its
 * current state each frame, while the screen machine does not and instead switches canvas roots
 * after the state has changed.
 */
#include "game/flow/CanvasStatusManager.h"
#include "game/flow/GameStatusManager.h"
#include "game/flow/InitStatus.h"
#include "support/GameScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace game;
using platform::Object;
using testing_support::GameScene;

namespace {

// Records every event of the states it watches as "State.create/execute/exit".
struct Journal {
    // The listeners keep a pointer to this Journal, so it must stay in place while watched states
    // can still fire.
    std::vector<std::string> lines;

    void watch(EventableStatus& s) {
        // Copied into each listener, because the listeners run long after this call has returned.
        std::string name = s.kind().name();
        s.OnCreateEvent.addListener([this, name] { lines.push_back(name + ".create"); });
        s.OnExecuteEvent.addListener([this, name] { lines.push_back(name + ".execute"); });
        s.OnExitEvent.addListener([this, name] { lines.push_back(name + ".exit"); });
    }
    template <class S>
    void watch(Object& o) {
        // The object must carry an S, since the lookup result is used without a check.
        watch(*o.getComponent<S>());
    }
    size_t count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }
};

// A state that records its own hooks, to show the hook runs before the event.
class TracedStatus : public EventableStatus {
  public:
    static void bind(platform::KindBuilder<TracedStatus>& k) {
        k.name("TracedStatus").base<EventableStatus>();
    }
    // Must be set before the machine enters, executes or leaves this state: the hooks write
    // through it unchecked.
    std::vector<std::string>* out = nullptr;

  protected:
    void ExtraCreate() override { out->push_back("TracedStatus.ExtraCreate"); }
    void ExtraExecute() override { out->push_back("TracedStatus.ExtraExecute"); }
    void ExtraExit() override { out->push_back("TracedStatus.ExtraExit"); }
};

struct GameFlowTest : ::testing::Test {
    GameScene g;
    Object& flow = g.scene.createObject("Flow");
    GameStatusManager& machine = flow.addComponent<GameStatusManager>();
    Journal journal;
};

TEST_F(GameFlowTest, MachineCarriesEveryStateAndStartsInInitOnce) {
    // Looked up before any frame has run, which shows that adding the machine is enough to bring
    // its states along.
    for (const char* kind : {"InitStatus", "ReadyStatus", "RoundStatus", "PlayerStatus", "EnemyStatus",
                             "WinStatus", "LoseStatus"})
        EXPECT_NE(flow.getComponent(*platform::Registry::global().find(kind)), nullptr) << kind;
    // Watching starts before the first frame so that the initial entry itself is recorded.
    for (auto* s : flow.getComponents<EventableStatus>()) journal.watch(*s);
    EXPECT_EQ(machine.CurrentState(), nullptr);
    g.frames(1);
    EXPECT_NE(machine.CurrentState(), nullptr);
    EXPECT_EQ(machine.CurrentState(), flow.getComponent<InitStatus>());
    EXPECT_EQ(journal.count("InitStatus.create"), 1u);
    EXPECT_EQ(journal.lines.front(), "InitStatus.create");
    // Nothing was current before, so the first entry must not fire an exit from any state.
    for (const auto& l : journal.lines) EXPECT_EQ(l.find(".exit"), std::string::npos) << l;
}

TEST_F(GameFlowTest, CurrentStateExecutesOncePerFrameThroughTheDispatcher) {
    g.frames(1);
    journal.watch<InitStatus>(flow);
    g.frames(3);
    EXPECT_EQ(journal.count("InitStatus.execute"), 3u);
    machine.ToWinStatus();
    // Watched after the transition, so the journal holds only the executions that follow. The
    // InitStatus count staying at 3 shows that a state stops executing once it is left.
    journal.watch<WinStatus>(flow);
    g.frames(2);
    EXPECT_EQ(journal.count("WinStatus.execute"), 2u);
    EXPECT_EQ(journal.count("InitStatus.execute"), 3u);
}

TEST_F(GameFlowTest, TransitionLeavesThenEntersAndHooksRunBeforeEvents) {
    std::vector<std::string> trace;
    auto& traced = flow.addComponent<TracedStatus>();
    traced.out = &trace;
    traced.OnExitEvent.addListener([&] { trace.push_back("TracedStatus.exit"); });
    flow.getComponent<RoundStatus>()->OnCreateEvent.addListener(
        [&] { trace.push_back("RoundStatus.create"); });
    g.frames(1);
    machine.ChangeStatus(platform::Ref<EventableStatus>(&traced));
    // Drops what entering TracedStatus wrote, leaving only the lines of the next transition.
    trace.clear();
    machine.ToRoundStatus();
    EXPECT_EQ(trace, (std::vector<std::string>{"TracedStatus.ExtraExit", "TracedStatus.exit",
                                               "RoundStatus.create"}));
}

TEST_F(GameFlowTest, ReenteringTheCurrentStateLeavesAndEntersItAgain) {
    g.frames(1);
    machine.ToLoseStatus();
    journal.watch<LoseStatus>(flow);
    // Asking for the current state is not ignored: it is left and entered like any other, so its
    // enter and exit listeners run again.
    machine.ToLoseStatus();
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"LoseStatus.exit", "LoseStatus.create"}));
}

TEST_F(GameFlowTest, PlayerStatusLogsOnEntry) {
    platform::LogCapture log;
    g.frames(1);
    machine.ToPlayerStatus();
    machine.ToEnemyStatus();
    EXPECT_EQ(log.count("Enter Player Status"), 1u);
}

TEST_F(GameFlowTest, NestedChangeInACreateListenerFinishesBeforeTheOtherListeners) {
    g.frames(1);
    auto* ready = flow.getComponent<ReadyStatus>();
    // Added before the listener that changes state, so its line comes first; listeners run in the
    // order they were added.
    journal.watch<ReadyStatus>(flow);
    journal.watch<RoundStatus>(flow);
    ready->OnCreateEvent.addListener([&] { machine.ToRoundStatus(); });
    ready->OnCreateEvent.addListener([&] { journal.lines.push_back("second listener"); });
    machine.ToReadyStatus();
    // The inner change runs to its end in the middle of the outer one. ReadyStatus.exit appears
    // because Ready is already current when its create listeners run, and the outer transition
    // does not put Ready back afterwards.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"ReadyStatus.create", "ReadyStatus.exit",
                                                       "RoundStatus.create", "second listener"}));
    EXPECT_EQ(machine.CurrentState(), flow.getComponent<RoundStatus>());
}

TEST_F(GameFlowTest, MissingOrDestroyedStateLeavesTheMachineWithoutOne) {
    g.frames(1);
    journal.watch<InitStatus>(flow);
    // A null target still leaves the old state properly, then nothing is current.
    machine.ChangeStatus(nullptr);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"InitStatus.exit"}));
    EXPECT_EQ(machine.CurrentState(), nullptr);
    g.frames(1);  // nothing to execute
    machine.ToWinStatus();
    // Destroying the current state's component empties the machine without a transition; later
    // frames have nothing to execute.
    g.scene.destroy(*flow.getComponent<WinStatus>());
    EXPECT_EQ(machine.CurrentState(), nullptr);
    g.frames(1);
    machine.ToWinStatus();  // the kind is gone from the object now
    EXPECT_EQ(machine.CurrentState(), nullptr);
}

TEST_F(GameFlowTest, DelayToReadySceneMovesOnAfterTheDelayEvenAcrossARestart) {
    g.frames(1);
    journal.watch<ReadyStatus>(flow);
    auto* init = flow.getComponent<InitStatus>();
    // Each request counts down alone, for a little over 0.2 s. The first is made at 0 s and fires
    // between 0.2 and 0.24 s, the second is made at 0.1 s and fires by 0.34 s.
    init->DelayToReadyScene();
    g.seconds(0.1f);
    init->DelayToReadyScene();  // a second request 0.1 s later
    machine.ToInitStatus();     // a restart does not cancel the machine's pending call
    g.seconds(0.1f);
    EXPECT_EQ(journal.count("ReadyStatus.create"), 0u);
    g.seconds(0.04f);
    EXPECT_EQ(journal.count("ReadyStatus.create"), 1u);
    EXPECT_EQ(machine.CurrentState(), flow.getComponent<ReadyStatus>());
    g.seconds(0.1f);
    EXPECT_EQ(journal.count("ReadyStatus.create"), 2u);
    // The second call finds Ready already current and re-enters it, which accounts for two creates
    // and a single exit.
    EXPECT_EQ(journal.count("ReadyStatus.exit"), 1u);
}

TEST_F(GameFlowTest, CleanUpDestroysThePlayerAndEveryTaggedRunnerOrChest) {
    g.frames(1);
    auto* init = flow.getComponent<InitStatus>();
    // Cleaning an empty scene must be harmless, since there may be nothing to remove.
    init->DestroyAllCar();  // none there: nothing happens
    init->DestroyPlayer();  // no player: nothing happens

    Object& player = g.scene.createObject("Player");
    g.data.Player = &player;
    Object& lane = g.scene.createObject("Lane");
    for (int i = 0; i < 3; ++i) g.scene.createObject("Car", &lane).setTag("Car");
    // Destroying the parent takes the child with it, so the clean-up must cope with a tagged
    // object that is gone before its turn.
    Object& nested = g.scene.createObject("Car");  // a runner with a tagged child
    nested.setTag("Car");
    g.scene.createObject("Rider", &nested).setTag("Car");
    for (int i = 0; i < 2; ++i) g.scene.createObject("Chest").setTag("Treasure");
    Object& other = g.scene.createObject("Tree");

    init->DestroyAllCar();
    EXPECT_EQ(g.scene.countWithTag("Car"), 0u);
    // Runners and chests are cleared separately: five cars go here and both chests stay.
    EXPECT_EQ(g.scene.countWithTag("Treasure"), 2u);
    init->DestroyAllTreasure();
    EXPECT_EQ(g.scene.countWithTag("Treasure"), 0u);
    init->DestroyPlayer();
    // The shared reference reads as empty once its object is destroyed, so code that tests it sees
    // no player.
    EXPECT_FALSE(g.data.Player);
    // The lane held three of the cars but has no tag itself, so it stays.
    EXPECT_FALSE(lane.destroyed());
    EXPECT_FALSE(other.destroyed());
    g.frames(1);
}

struct ScreenTest : ::testing::Test {
    GameScene g;
    Object& ui = g.scene.createObject("UI");
    CanvasStatusManager& screens = ui.addComponent<CanvasStatusManager>();
    std::vector<Object*> roots;
    Journal journal;

    // The roots are assigned before the first frame because the machine shows its opening screen
    // then and needs all four. Their order, game, win, lose, pause, is the order in which shown()
    // reports them.
    ScreenTest() {
        for (const char* n : {"GameCanvas", "WinCanvas", "LoseCanvas", "PauseCanvas"})
            roots.push_back(&g.scene.createObject(n));
        screens.GameCanvas = roots[0];
        screens.WinCanvas = roots[1];
        screens.LoseCanvas = roots[2];
        screens.PauseCanvas = roots[3];
    }
    std::vector<bool> shown() const {
        std::vector<bool> out;
        for (auto* r : roots) out.push_back(r->activeSelf());
        return out;
    }
};

TEST_F(ScreenTest, StartsOnTheGameScreenAndNeverExecutesItsStates) {
    for (auto* s : ui.getComponents<EventableStatus>()) journal.watch(*s);
    g.frames(3);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"GameCanvasStatus.create"}));
    // No entry in the update delegate means that these states cannot be executed from there,
    // however many frames pass.
    EXPECT_EQ(g.dispatcher.globalUpdateDg.size(), 0u);
}

TEST_F(ScreenTest, EachTransitionShowsOnlyItsScreenAfterTheStateChange) {
    g.frames(1);
    std::vector<bool> seenOnExit;
    // Takes the picture while the old state is being left. It still shows the game screen, so
    // roots are switched only after the state change.
    ui.getComponent<GameCanvasStatus>()->OnExitEvent.addListener([&] { seenOnExit = shown(); });
    screens.ToWinCanvas();
    EXPECT_EQ(seenOnExit, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false, false}));
    screens.ToLoseCanvas();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, false}));
    screens.ToPauseCanvas();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, true}));
    screens.ToGameCanvas();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(screens.CurrentState(), ui.getComponent<GameCanvasStatus>());
}

TEST_F(ScreenTest, MissingRootStopsTheTransitionAfterTheStateChangeAndIsLogged) {
    g.frames(1);
    platform::LogCapture log;
    // The missing root is not that of the requested screen: switching touches the other roots too,
    // so a gap in any of them can stop it.
    screens.PauseCanvas = nullptr;
    const auto* op = screens.kind().findOperation("ToWinCanvas");
    ASSERT_NE(op, nullptr);
    // The guard catches the failure and logs it, so the test can look at what was left behind.
    g.scene.guard(&screens, "ToWinCanvas", [&] { op->invoke(screens, platform::Value()); });
    EXPECT_EQ(screens.CurrentState(), ui.getComponent<WinCanvasStatus>());
    EXPECT_TRUE(log.contains("absent"));
    // The switch stopped halfway: the machine is already in the win state, but the win root was
    // never shown.
    EXPECT_FALSE(roots[1]->activeSelf());
}

}  // namespace
