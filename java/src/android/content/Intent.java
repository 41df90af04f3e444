package android.content;

import android.net.Uri;

/** An intent with an action and data, as the permission screen needs. */
public final class Intent {
    private String action;
    private Uri data;

    public Intent() {}

    public Intent setAction(String action) {
        this.action = action;
        return this;
    }

    public Intent setData(Uri data) {
        this.data = data;
        return this;
    }

    public String getAction() {
        return action;
    }

    public Uri getData() {
        return data;
    }
}
