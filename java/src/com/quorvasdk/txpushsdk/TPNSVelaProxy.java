package com.quorvasdk.txpushsdk;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import kz9.engine.GamePlayer;

/**
 * The push wrapper's Java proxy, on the desktop. Every operation is recorded and answered later on
 * the proxy's own thread: "CommonSucCallback" with idx#text or "CommonFailCallback" with
 * idx#code#message, to the object the call named (no answer when it named none). Event types the
 * host asked for (registerReceiverCallback) reach it as "OnReceiverCallback" with
 * {"Type":...,"Data":"<record JSON>"}.
 *
 * Commands (see command()) raise the service's events and shape the next answers; they come from a
 * test or from the command file (Commands).
 */
public final class TPNSVelaProxy {
    private static TPNSVelaProxy instance;

    private final ExecutorService worker = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "tpns");
        t.setDaemon(true);
        return t;
    });
    private final List<String> calls = new ArrayList<>();
    private final Map<String, String> receivers = new HashMap<>();  // event type -> object name
    private final Map<String, String> failNext = new HashMap<>();   // method -> failure text
    private final Set<String> silentNext = new HashSet<>();
    private final Set<String> throwNext = new HashSet<>();
    private final List<String[]> held = new ArrayList<>();
    private final Set<String> tags = new LinkedHashSet<>();
    private final Set<String> accounts = new LinkedHashSet<>();
    private boolean holding;
    private boolean registered;
    private boolean otherPush;
    private String lastObject = "TPNSProxy";
    private String accessKey;
    private long accessId;
    private int notificationId;
    private long msgId = 1000;
    private final String token = "desktop-token-" + Long.toHexString(System.nanoTime());

    private TPNSVelaProxy() {}

    public static synchronized TPNSVelaProxy Instance() {
        if (instance == null) {
            instance = new TPNSVelaProxy();
            Commands.startFromSettings();
        }
        return instance;
    }

    // ---- operations with an answer ----

    public void registerPush(String objectName, String idx) {
        if (answer("registerPush", objectName, idx, token)) {
            synchronized (this) {
                registered = true;
            }
            event("onRegisterResult", registerResult(0));
        }
    }

    public void unregister(String objectName, String idx) {
        if (answer("unregister", objectName, idx, "unregistered")) {
            synchronized (this) {
                registered = false;
            }
            event("onUnregisterResult", common(0, ""));
        }
    }

    public void bindAccount(String account, String objectName, String idx) {
        accountOp("bindAccount", account, objectName, idx, true, true);
    }

    public void appendAccount(String account, String objectName, String idx) {
        accountOp("appendAccount", account, objectName, idx, false, true);
    }

    public void delAccount(String account, String objectName, String idx) {
        accountOp("delAccount", account, objectName, idx, false, false);
    }

    public void delAllAccount(String objectName, String idx) {
        accountOp("delAllAccount", null, objectName, idx, true, false);
    }

    public void setTag(String tagStr, String objectName, String idx) {
        tagOp("setTag", tagStr, null, objectName, idx);
    }

    public void deleteTag(String tagStr, String objectName, String idx) {
        tagOp("deleteTag", tagStr, null, objectName, idx);
    }

    public void setTags(String operationName, String[] tagList, String objectName, String idx) {
        tagOp("setTags", operationName, tagList, objectName, idx);
    }

    public void addTags(String operationName, String[] tagList, String objectName, String idx) {
        tagOp("addTags", operationName, tagList, objectName, idx);
    }

    public void deleteTags(String operationName, String[] tagList, String objectName, String idx) {
        tagOp("deleteTags", operationName, tagList, objectName, idx);
    }

    public void cleanTags(String operationName, String objectName, String idx) {
        tagOp("cleanTags", operationName, null, objectName, idx);
    }

    // ---- operations without an answer ----

    public synchronized String getToken() {
        record("getToken");
        return registered ? token : null;
    }

    public synchronized String getOtherPushToken() {
        record("getOtherPushToken");
        return registered && otherPush ? "desktop-other-token" : null;
    }

    public void createNotificationChannel(String channelId, String channelName, boolean enableVibration,
                                          boolean enableLights, boolean enableSound, String soundUri) {
        record("createNotificationChannel", channelId, channelName, String.valueOf(enableVibration),
               String.valueOf(enableLights), String.valueOf(enableSound), soundUri);
    }

    public void cancelNotifaction(int notifactionId) {
        record("cancelNotifaction", String.valueOf(notifactionId));
    }

    public void cancelAllNotifaction() {
        record("cancelAllNotifaction");
    }

    /** The desktop shows a local notification at once, whatever its date and time. */
    public void addLocalNotification(String json) {
        record("addLocalNotification", json);
        Map<String, String> m = Json.readFlatObject(json);
        int id;
        long msg;
        synchronized (this) {
            id = ++notificationId;
            msg = ++msgId;
        }
        event("onNotificationShowedResult", Json.object(
            "Activity", orEmpty(m.get("activity")), "Title", orEmpty(m.get("title")),
            "Content", orEmpty(m.get("content")), "CustomContent", orEmpty(m.get("customContent")),
            "MsgId", msg, "NotifactionId", id, "NotificationActionType", orZero(m.get("action_type")),
            "PushChannel", 0));
    }

    public synchronized void setAccessId(long id) {
        record("setAccessId", String.valueOf(id));
        accessId = id;
    }

    public synchronized void setAccessKey(String key) {
        record("setAccessKey", key);
        accessKey = key;
    }

    public void setOppoPushAppKeyAndSecret() {
        record("setOppoPushAppKeyAndSecret");
    }

    public void setOppoPushAppKeyAndSecret(String appKey, String appSecret) {
        record("setOppoPushAppKeyAndSecret", appKey, appSecret);
    }

    public void setMiPushAppIdAndKey() {
        record("setMiPushAppIdAndKey");
    }

    public void setMiPushAppIdAndKey(String appId, String appKey) {
        record("setMiPushAppIdAndKey", appId, appKey);
    }

    public void setMeizuPushAppIdAndKey() {
        record("setMeizuPushAppIdAndKey");
    }

    public void setMeizuPushAppIdAndKey(String appId, String appKey) {
        record("setMeizuPushAppIdAndKey", appId, appKey);
    }

    public synchronized void enableOtherPush(String isEnable) {
        record("enableOtherPush", isEnable);
        otherPush = "true".equals(isEnable);
    }

    public void enableDebug(int isEnable) {
        record("enableDebug", String.valueOf(isEnable));
    }

    public void changeHuaweiBadgeNum(int num) {
        record("changeHuaweiBadgeNum", String.valueOf(num));
    }

    public void resetHuaweiBadgeNum() {
        record("resetHuaweiBadgeNum");
    }

    public synchronized void registerReceiverCallback(String callbackType, String objectName) {
        record("registerReceiverCallback", callbackType, objectName);
        receivers.put(callbackType, objectName);
        lastObject = objectName;
    }

    // ---- commands ----

    /**
     * One command:
     *   register [code]              the registration result event (code 0: registered)
     *   arrive TITLE|CONTENT[|CUSTOM] a notification arrives (onNotificationShowedResult)
     *   click TITLE|CONTENT[|CUSTOM]  a notification is clicked (onNotificationClickedResult)
     *   message TITLE|CONTENT[|CUSTOM] a message for the app (onTextMessage)
     *   fail METHOD TEXT             the next call of METHOD fails with idx#TEXT (TEXT: code#message)
     *   silent METHOD                the next call of METHOD is never answered
     *   throw METHOD                 the next call of METHOD throws, its message quoting the arguments
     *   hold / release / forget      keep messages from now on / send the kept ones / drop them
     *   send METHOD PAYLOAD          PAYLOAD as it stands to METHOD of the host's proxy object
     * Throws IllegalArgumentException for anything else.
     */
    public static void command(String line) {
        Instance().run(line.trim());
    }

    private void run(String line) {
        String[] w = line.split(" ", 2);
        String verb = w[0];
        String rest = w.length > 1 ? w[1] : "";
        switch (verb) {
            case "register": {
                int code = rest.isEmpty() ? 0 : Integer.parseInt(rest.trim());
                synchronized (this) {
                    registered = code == 0;
                }
                event("onRegisterResult", registerResult(code));
                return;
            }
            case "arrive": {
                String[] p = parts(rest);
                long msg;
                int id;
                synchronized (this) {
                    msg = ++msgId;
                    id = ++notificationId;
                }
                event("onNotificationShowedResult", Json.object(
                    "Activity", "kz9.game.GameActivity", "Title", p[0], "Content", p[1], "CustomContent", p[2],
                    "MsgId", msg, "NotifactionId", id, "NotificationActionType", 1, "PushChannel", 0));
                return;
            }
            case "click": {
                String[] p = parts(rest);
                long msg;
                synchronized (this) {
                    msg = ++msgId;
                }
                event("onNotificationClickedResult", Json.object(
                    "ActivityName", "kz9.game.GameActivity", "Title", p[0], "Content", p[1], "CustomContent", p[2],
                    "ActionType", 0, "MsgId", msg, "NotificationActionType", 1, "PushChannel", 0));
                return;
            }
            case "message": {
                String[] p = parts(rest);
                event("onTextMessage", Json.object("Title", p[0], "Content", p[1], "PushChannel", 0,
                                                   "CustomContent", p[2]));
                return;
            }
            case "fail": {
                String[] p = rest.split(" ", 2);
                if (p.length < 2) throw new IllegalArgumentException("fail METHOD TEXT");
                synchronized (this) {
                    failNext.put(p[0], p[1]);
                }
                return;
            }
            case "silent":
                synchronized (this) {
                    silentNext.add(rest.trim());
                }
                return;
            case "throw":
                synchronized (this) {
                    throwNext.add(rest.trim());
                }
                return;
            case "hold":
                synchronized (this) {
                    holding = true;
                }
                return;
            case "release":
                release();
                return;
            case "forget":
                synchronized (this) {
                    holding = false;
                    held.clear();
                }
                return;
            case "send": {
                String[] p = rest.split(" ", 2);
                String object;
                synchronized (this) {
                    object = lastObject;
                }
                send(object, p[0], p.length > 1 ? p[1] : "");
                return;
            }
            default:
                throw new IllegalArgumentException("unknown push command: " + verb);
        }
    }

    // ---- for tests ----

    /** A fresh proxy for the next Instance() (the old one's thread ends). */
    public static synchronized void reset() {
        if (instance != null) instance.worker.shutdownNow();
        instance = null;
    }

    /** Waits until every answer and event queued so far has been sent. */
    public void awaitIdle() throws Exception {
        worker.submit(() -> {}).get(10, TimeUnit.SECONDS);
    }

    public synchronized String[] calls() {
        return calls.toArray(new String[0]);
    }

    public synchronized String accessKey() {
        return accessKey;
    }

    public synchronized long accessId() {
        return accessId;
    }

    public synchronized String[] tags() {
        return tags.toArray(new String[0]);
    }

    public synchronized String[] accounts() {
        return accounts.toArray(new String[0]);
    }

    // ---- inside ----

    /** Records a call, its keys hidden; throws when a "throw" command asked for it. */
    private synchronized void record(String method, String... args) {
        String[] shown = nullsShown(args);
        if (throwNext.remove(method)) throw new IllegalStateException(method + "(" + String.join(",", shown) + ") refused");
        int firstKey = method.equals("setAccessKey") || method.equals("setOppoPushAppKeyAndSecret") ? 0
                     : method.equals("setMiPushAppIdAndKey") || method.equals("setMeizuPushAppIdAndKey") ? 1 : shown.length;
        for (int k = firstKey; k < shown.length; k++) shown[k] = "<key>";
        calls.add(method + "(" + String.join(",", shown) + ")");
    }

    private static String[] nullsShown(String[] args) {
        String[] out = new String[args.length];
        for (int k = 0; k < args.length; k++) out[k] = args[k] == null ? "null" : args[k];
        return out;
    }

    /** Records the call and queues its answer; true when it succeeds. */
    private boolean answer(String method, String objectName, String idx, String successText, String... args) {
        String failure;
        boolean silent;
        synchronized (this) {
            String[] all = new String[args.length + 2];
            System.arraycopy(args, 0, all, 0, args.length);
            all[args.length] = objectName;
            all[args.length + 1] = idx;
            record(method, all);
            failure = failNext.remove(method);
            silent = silentNext.remove(method);
            if (objectName != null) lastObject = objectName;
        }
        if (silent) return true;
        if (objectName == null || idx == null) return failure == null;
        if (failure != null) send(objectName, "CommonFailCallback", idx + "#" + failure);
        else send(objectName, "CommonSucCallback", idx + "#" + successText);
        return failure == null;
    }

    private void accountOp(String method, String account, String objectName, String idx, boolean clear, boolean add) {
        String[] args = account == null ? new String[0] : new String[] {account};
        if (!answer(method, objectName, idx, account == null ? "" : account, args)) return;
        synchronized (this) {
            if (clear) accounts.clear();
            if (account != null) {
                if (add) accounts.add(account);
                else accounts.remove(account);
            }
        }
        event(add ? "onSetAccountResult" : "onDeleteAccountResult", common(0, account == null ? "" : account));
    }

    private void tagOp(String method, String name, String[] tagList, String objectName, String idx) {
        String[] args = tagList == null ? new String[] {name} : new String[] {name, String.join(";", tagList)};
        if (!answer(method, objectName, idx, name, args)) return;
        boolean set = method.equals("setTag") || method.equals("setTags") || method.equals("addTags");
        synchronized (this) {
            if (method.equals("setTags") || method.equals("cleanTags")) tags.clear();
            if (tagList == null && !method.equals("cleanTags")) {
                if (set) tags.add(name);
                else tags.remove(name);
            } else if (tagList != null) {
                for (String t : tagList) {
                    if (set) tags.add(t);
                    else tags.remove(t);
                }
            }
        }
        String what = tagList == null ? name : String.join(";", tagList);
        event(set ? "onSetTagResult" : "onDeleteTagResult", common(0, what));
    }

    private String registerResult(int code) {
        long id;
        synchronized (this) {
            id = accessId;
        }
        return Json.object("Code", code, "AccessId", id, "Account", "", "DeviceId", "desktop", "OtherPushToken", "",
                           "PushChannel", 0, "Ticket", "", "TicketType", 0, "Token", code == 0 ? token : "");
    }

    private static String common(int code, String msg) {
        return Json.object("Code", code, "Msg", msg);
    }

    /** Forwards an event when the host asked for its type. */
    private void event(String type, String data) {
        String object;
        synchronized (this) {
            object = receivers.get(type);
        }
        if (object == null) return;
        send(object, "OnReceiverCallback", Json.object("Type", type, "Data", data));
    }

    private void send(String object, String method, String arg) {
        worker.execute(() -> {
            synchronized (this) {
                if (holding) {
                    held.add(new String[] {object, method, arg});
                    return;
                }
            }
            GamePlayer.SendMessage(object, method, arg);
        });
    }

    private void release() {
        List<String[]> out;
        synchronized (this) {
            holding = false;
            out = new ArrayList<>(held);
            held.clear();
        }
        for (String[] m : out) send(m[0], m[1], m[2]);
    }

    private static String[] parts(String rest) {
        String[] p = rest.split("\\|", -1);
        return new String[] {p[0], p.length > 1 ? p[1] : "", p.length > 2 ? p[2] : ""};
    }

    private static String orEmpty(String s) {
        return s == null ? "" : s;
    }

    private static long orZero(String s) {
        try {
            return s == null ? 0 : Long.parseLong(s);
        } catch (NumberFormatException e) {
            return 0;
        }
    }
}
