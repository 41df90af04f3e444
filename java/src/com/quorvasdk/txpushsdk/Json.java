package com.quorvasdk.txpushsdk;

import java.util.LinkedHashMap;
import java.util.Map;

/** Just enough JSON for the push records: flat objects of strings, numbers, booleans and null. */
final class Json {
    private final String s;
    private int i;

    private Json(String s) {
        this.s = s;
    }

    /** The members of a flat object; numbers as their text. Throws IllegalArgumentException. */
    static Map<String, String> readFlatObject(String text) {
        Json p = new Json(text);
        Map<String, String> out = new LinkedHashMap<>();
        p.skip();
        p.expect('{');
        p.skip();
        if (p.peek() == '}') return out;
        while (true) {
            p.skip();
            String name = p.string();
            p.skip();
            p.expect(':');
            p.skip();
            out.put(name, p.value());
            p.skip();
            char c = p.next();
            if (c == '}') return out;
            if (c != ',') throw new IllegalArgumentException("expected , or } at " + (p.i - 1));
        }
    }

    static String quote(String s) {
        if (s == null) return "null";
        StringBuilder b = new StringBuilder("\"");
        for (int k = 0; k < s.length(); k++) {
            char c = s.charAt(k);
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

    /** An object from name/value pairs; values that are Strings are quoted, others written as they are. */
    static String object(Object... pairs) {
        StringBuilder b = new StringBuilder("{");
        for (int k = 0; k + 1 < pairs.length; k += 2) {
            if (k > 0) b.append(',');
            b.append(quote((String) pairs[k])).append(':');
            Object v = pairs[k + 1];
            b.append(v instanceof String ? quote((String) v) : String.valueOf(v));
        }
        return b.append('}').toString();
    }

    private char peek() {
        if (i >= s.length()) throw new IllegalArgumentException("unexpected end");
        return s.charAt(i);
    }

    private char next() {
        char c = peek();
        i++;
        return c;
    }

    private void expect(char c) {
        if (next() != c) throw new IllegalArgumentException("expected " + c + " at " + (i - 1));
    }

    private void skip() {
        while (i < s.length() && Character.isWhitespace(s.charAt(i))) i++;
    }

    private String value() {
        char c = peek();
        if (c == '"') return string();
        int start = i;
        while (i < s.length() && ",}] \t\r\n".indexOf(s.charAt(i)) < 0) i++;
        String word = s.substring(start, i);
        if (word.equals("null")) return null;
        if (word.isEmpty()) throw new IllegalArgumentException("expected a value at " + start);
        return word;
    }

    private String string() {
        expect('"');
        StringBuilder b = new StringBuilder();
        while (true) {
            char c = next();
            if (c == '"') return b.toString();
            if (c != '\\') {
                b.append(c);
                continue;
            }
            char e = next();
            switch (e) {
                case 'n': b.append('\n'); break;
                case 'r': b.append('\r'); break;
                case 't': b.append('\t'); break;
                case 'b': b.append('\b'); break;
                case 'f': b.append('\f'); break;
                case 'u':
                    if (i + 4 > s.length()) throw new IllegalArgumentException("short \\u escape");
                    b.append((char) Integer.parseInt(s.substring(i, i + 4), 16));
                    i += 4;
                    break;
                default: b.append(e);
            }
        }
    }
}
