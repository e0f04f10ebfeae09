#!/usr/bin/env python3
# Writes the seed inputs of the host_messages target (fuzz/corpus/host_messages/play-*): a run
# started with lives and played by swipes, taps and raw touches through deaths and restarts, and
# the life gate with no lives left. The byte layout is the one hostMessagesRun reads
# (fuzz/targets/game.cpp): two head bytes, then steps of one byte (low four bits: what; high four
# bits: frames after) and their arguments. Run it again after changing that layout.
import os

METHODS = ["setEntries", "updateEntryUI", "setCountry", "setDoubleReward", "clearDoubleReward",
           "setRewardedVideo", "clearRewardedVideo", "setMaxHp", "setRefillPeriod", "hpNumSync",
           "hpTimeSync", "gamePause", "gameResume", "lifeRecover", "onRewardedVideoCompleted",
           "GiveBigCoin", "refillOneHp", "useOneLife", "ClaimReward", "ShowRewardCover", "",
           "Update", "destroy"]
BUTTONS = ["CheckLifeButton", "TitleButton", "ClaimButton", "RetryButton", "DialogClose0",
           "VideoButton", "DialogClose1"]
DIRECTIONS = ["up", "down", "left", "right"]
PHASES = ["began", "moved", "stationary", "ended", "cancelled"]


class Seed:
    def __init__(self, seed, before_first_frame=False):
        self.b = bytearray([seed - 1, 0 if before_first_frame else 1])

    def step(self, kind, after, *args):
        self.b.append((min(after, 15) << 4) | kind)
        self.b.extend(args)
        return self

    def message(self, method, arg="", after=0):
        data = arg.encode()
        return self.step(0, after, METHODS.index(method), len(data), *data)

    def press(self, button, after=10):
        return self.step(5, after, BUTTONS.index(button))

    def swipe(self, direction, after=10):
        return self.step(7, after, DIRECTIONS.index(direction))

    def tap(self, x=128, y=128, after=10):
        return self.step(9, after, x, y)

    def touch(self, phase, x, y, finger=0, after=1):
        return self.step(10, after, PHASES.index(phase), x, y, finger)

    def pause(self, frames):
        frames = max(1, min(frames, 256))
        return self.step(13, 0, frames - 1)

    def clock(self, seconds):
        return self.step(14, 0, min(seconds // 4, 255))

    def start_run(self, lives="5"):
        self.message("setMaxHp", "5").message("hpNumSync", lives).pause(60)
        return self.press("CheckLifeButton", 15).pause(30).press("TitleButton", 15).pause(20)


def write(name, seed):
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "host_messages")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(seed.b))


# Hops straight on until a runner or the water ends the run, then retries and plays again.
s = Seed(7).start_run()
for i in range(36):
    s.swipe("up", 8)
    if i % 9 == 4:
        s.press("ClaimButton", 2).message("gameResume")
s.pause(90).press("RetryButton", 15).pause(60).press("CheckLifeButton", 15).pause(30)
s.press("TitleButton", 15)
for d in ["up", "left", "up", "right", "up", "up", "down", "up"] * 3:
    s.swipe(d, 6)
write("play-hops", s)

# The same with taps and with raw touches: a drag up, a tap, two fingers at once.
s = Seed(11).start_run()
for i in range(20):
    s.tap(128, 100, 10)
    s.touch("began", 120, 90).touch("moved", 122, 110).touch("ended", 124, 140, after=10)
    if i % 5 == 0:
        s.touch("began", 40, 60, 0).touch("began", 200, 60, 1).touch("ended", 40, 60, 0)
        s.touch("cancelled", 200, 60, 1, after=8)
s.pause(120).press("RetryButton", 15).pause(30)
write("play-touches", s)

# No lives: both dialogs, the video, and the wall clock bringing lives back.
s = Seed(3).message("setMaxHp", "3").message("setRefillPeriod", "5").message("hpNumSync", "0")
s.pause(60).press("CheckLifeButton", 15).press("DialogClose0", 10).message("setRewardedVideo")
s.press("CheckLifeButton", 15).press("VideoButton", 10).press("DialogClose1", 10)
s.clock(60).message("hpNumSync", "2").message("hpTimeSync", "5").pause(30)
s.press("CheckLifeButton", 15).pause(30).press("TitleButton", 15)
s.message("setDoubleReward").message("setCountry", "JP")
for _ in range(12):
    s.swipe("up", 10)
s.message("gamePause").message("gameResume").message("ShowRewardCover").message("GiveBigCoin")
write("play-gate", s)
