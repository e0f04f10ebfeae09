// A host class that counts the calls it gets: the target of the call floods.
package farmhoptest;

public class CountingHost {
    private static final CountingHost running = new CountingHost();
    public static int plain;
    public static int withArg;
    public static long argLengths;

    public static CountingHost getInstance() {
        return running;
    }

    public static int noObject() {
        return 0;
    }

    public static CountingHost nothing() {
        return null;
    }

    public void ping() {
        ++plain;
    }

    public void ping(String s) {
        ++withArg;
        argLengths += s.length();
    }

    /** Sends its argument back to the game's receiver, as the argument of "lifeRecover". */
    public void echo(String s) {
        farmhop.FarmhopNative.sendMessage(null, "lifeRecover", s);
    }

    public void fail() {
        throw new UnsupportedOperationException("not today");
    }
}
