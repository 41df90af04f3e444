package kz9.game;

import android.app.Activity;
import java.util.ArrayList;
import java.util.List;
import kz9.engine.GamePlayer;

/**
 * The game's own activity. Each call is recorded and answered on the UI thread with an
 * "AndroidBackLua" message to the start-up object: {"method":"...","param":"..."}.
 */
public class GameActivity extends Activity {
    public static String replyObject = "UpdateWork";
    private final List<String> calls = new ArrayList<>();

    public void CallAndroidFunc(String param) {
        answer("CallAndroidFunc", param);
    }

    public void CallAndroidFuncNoParam(String param) {
        answer("CallAndroidFuncNoParam", param);
    }

    private void answer(String method, String param) {
        synchronized (calls) {
            calls.add(method + ":" + param);
        }
        String reply = "{\"method\":\"" + method + "\",\"param\":" + quote(param) + "}";
        runOnUiThread(() -> GamePlayer.SendMessage(replyObject, "AndroidBackLua", reply));
    }

    public String[] calls() {
        synchronized (calls) {
            return calls.toArray(new String[0]);
        }
    }

    static String quote(String s) {
        if (s == null) return "null";
        StringBuilder b = new StringBuilder("\"");
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            switch (c) {
                case '"': b.append("\\\""); break;
                case '\\': b.append("\\\\"); break;
                case '\n': b.append("\\n"); break;
                case '\r': b.append("\\r"); break;
                case '\t': b.append("\\t"); break;
                default:
                    if (c < 0x20) b.append(String.format("\\u%04x", (int) c));
                    else b.append(c);
            }
        }
        return b.append('"').toString();
    }
}
