package com.plim.qvsdk.vela.sdk;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import kz9.engine.GamePlayer;

/**
 * The publisher SDK's Java class, as the desktop stands it in. Calls come as (API name, JSON text);
 * answers go out later from the SDK's own thread through the answer route that setCallbackDefault
 * named, as the real SDK's do. The answers are written the way the SDK writes them: keys in varying
 * letter case, "data" sometimes a JSON string rather than an object, optional keys left out.
 */
public final class QvSDKVela {
    private static final ExecutorService answers = Executors.newSingleThreadExecutor(r -> {
        Thread t = new Thread(r, "qvsdk-answers");
        t.setDaemon(true);
        return t;
    });
    private static final Object lock = new Object();
    private static String callbackFunc;
    private static String callbackObject;
    private static Map<String, Object> loginListener;
    private static boolean answerRelease = true;
    private static final List<String> calls = new ArrayList<>();
    private static final String[] SUPPORTED = {
        "getPlatformInfo", "getDeviceInfo", "setCallbackLoginState", "login", "logout", "setOauthData", "pay",
        "share", "getLocation", "adaptCutout", "release", "showExitDialog", "toast", "tlog", "tlogSetDebug",
        "logLoginFinish", "logSelectServer", "logCreateRole", "logEnterGame", "logRoleLevel",
    };

    private QvSDKVela() {}

    public static boolean isSupport(String apiName) {
        for (String s : SUPPORTED)
            if (s.equals(apiName)) return true;
        return false;
    }

    public static boolean setCallbackDefault(String callbackFuncName, String callbackObjectName) {
        synchronized (lock) {
            callbackFunc = callbackFuncName;
            callbackObject = callbackObjectName;
            calls.add("setCallbackDefault:" + callbackFuncName + "," + callbackObjectName);
        }
        return true;
    }

    public static String invoke(String apiName, String jsonStr) {
        Map<String, Object> req = Json.parseObject(jsonStr);
        synchronized (lock) {
            calls.add(apiName + ":" + jsonStr);
        }
        if (apiName == null || !isSupport(apiName)) return null;
        switch (apiName) {
            case "getPlatformInfo": {
                // channelWq left out; keys as the SDK spells them, in several cases
                Map<String, Object> p = new LinkedHashMap<>();
                p.put("QVGID", "2024000000000617");
                p.put("qvpid", "12");
                p.put("QvPidRaw", "12001");
                p.put("qvptag", "huawei");
                p.put("qvptagraw", "huawei_cn");
                p.put("channelQv", "qv_huawei");
                return Json.write(p);
            }
            case "getDeviceInfo": {
                // packageName left out
                Map<String, Object> d = new LinkedHashMap<>();
                d.put("DeviceId", "8d1f0c2e-5b7a-4c1e-9f3a-2a6b7c8d9e0f");
                d.put("deviceName", "Pixel 7");
                d.put("DEVICETYPE", "android");
                d.put("appVersion", "1.0.3");
                d.put("sdkVersion", VERSION);
                d.put("osVersion", "Android 14");
                d.put("NetworkName", "WIFI");
                d.put("operatorName", "T-Mobile");
                return Json.write(d);
            }
            case "setCallbackLoginState":
                synchronized (lock) {
                    loginListener = req;
                }
                return "";
            case "login": {
                Map<String, Object> listener;
                synchronized (lock) {
                    listener = loginListener;
                }
                if (listener == null) return "";
                String uid = text(req, "uid", "");
                if (uid.isEmpty()) uid = "10086001";
                Map<String, Object> user = new LinkedHashMap<>();
                user.put("uid", uid);
                user.put("Name", text(req, "name", "player" + uid.substring(uid.length() - 3)));
                Map<String, Object> ext = new LinkedHashMap<>();
                ext.put("token", "tk-" + Integer.toHexString((uid + "qv").hashCode()));
                ext.put("qvpid", "12");
                user.put("ext", ext);
                int code = number(req, "code", 1);
                // "data" as the SDK sends it for logins: the user record's JSON as a string
                answer(listener, "TRUE", "setCallbackLoginState", code, text(req, "msg", code == 1 ? "login succ" : "login fail"),
                       Json.write(user));
                return "";
            }
            case "logout": {
                Map<String, Object> listener;
                synchronized (lock) {
                    listener = loginListener;
                }
                if (listener != null) answer(listener, "True", "setCallbackLoginState", 5, "logout succ", null);
                return "";
            }
            case "pay": {
                Map<String, Object> order = new LinkedHashMap<>();
                order.put("orderId", "QV" + Long.toString(System.nanoTime() % 100000000L));
                order.put("productId", text(req, "productId", ""));
                order.put("Price", text(req, "price", "0"));
                answer(req, null, "pay", 1, "pay succ", order);
                return "";
            }
            case "share":
                answer(req, null, "share", 1, null, null);  // msg left out
                return "";
            case "getLocation": {
                Map<String, Object> fix = new LinkedHashMap<>();
                fix.put("Latitude", "39.908823");
                fix.put("longitude", "116.397470");
                fix.put("accuracy", "25.0");
                fix.put("city", "北京市");
                fix.put("District", "东城区");
                List<Object> pois = new ArrayList<>();
                Map<String, Object> poi = new LinkedHashMap<>();
                poi.put("name", "天安门");
                poi.put("Distance", "120.5");
                poi.put("latitude", "39.908700");
                poi.put("longitude", "116.397500");
                pois.add(poi);
                fix.put("poiList", pois);
                answer(req, null, "getLocation", 1, "location succ", fix);
                return "";
            }
            case "release": {
                boolean go;
                synchronized (lock) {
                    go = answerRelease;
                }
                int code = number(req, "code", 1);
                if (go) answer(req, null, "release", code, text(req, "msg", code == 1 ? "release succ" : "release fail"), null);
                return "";
            }
            case "showExitDialog": {
                int code = number(req, "code", 2);
                answer(req, null, "showExitDialog", code, text(req, "msg", "show the game's exit dialog"), null);
                return "";
            }
            case "tlog":
            case "tlogSetDebug":
                answer(req, null, apiName, 1, "ok", null);
                return "";
            default:
                return "";  // recorded only: adaptCutout, toast, setOauthData and the milestone reports
        }
    }

    public static final String VERSION = "3.1.7.5";

    // ---- for tests ----

    /** Forgets the route, the listener and the calls; answers "release" again. */
    public static void reset() {
        synchronized (lock) {
            callbackFunc = null;
            callbackObject = null;
            loginListener = null;
            answerRelease = true;
            calls.clear();
        }
    }

    /** Whether "release" gets an answer (a device whose SDK never answers it: false). */
    public static void setAnswerRelease(boolean on) {
        synchronized (lock) {
            answerRelease = on;
        }
    }

    public static String[] calls() {
        synchronized (lock) {
            return calls.toArray(new String[0]);
        }
    }

    /** Sends a text as it stands through the answer route, from the SDK's thread. */
    public static void answerRaw(String text) {
        post(text);
    }

    /** Waits until every answer posted so far has been sent. */
    public static void awaitIdle() throws Exception {
        answers.submit(() -> {}).get(10, TimeUnit.SECONDS);
    }

    // ---- answers ----

    private static void answer(Map<String, Object> req, String keep, String api, int code, String msg, Object data) {
        Map<String, Object> a = new LinkedHashMap<>();
        a.put("_id_", req.get("_id_"));
        Object k = keep != null ? keep : req.get("_keep_");
        if (k != null) a.put("_keep_", k);
        a.put("_api_", api);
        a.put("code", code);
        if (msg != null) a.put("msg", msg);
        if (data != null) a.put("data", data);
        if (a.get("_id_") == null) return;  // nobody waits for it
        post(Json.write(a));
    }

    private static void post(String text) {
        answers.execute(() -> {
            String func, object;
            synchronized (lock) {
                func = callbackFunc;
                object = callbackObject;
            }
            if (func != null && object != null) GamePlayer.SendMessage(object, func, text);
        });
    }

    private static String text(Map<String, Object> m, String key, String fallback) {
        for (Map.Entry<String, Object> e : m.entrySet())
            if (e.getKey().equalsIgnoreCase(key) && e.getValue() != null) return String.valueOf(e.getValue());
        return fallback;
    }

    private static int number(Map<String, Object> m, String key, int fallback) {
        try {
            return Integer.parseInt(text(m, key, Integer.toString(fallback)));
        } catch (NumberFormatException e) {
            return fallback;
        }
    }
}
