/*
 * Declares the records and codes that pass between the game and the SDK for sharing and location.
 * Each record lists its members twice, in the class and in the KZ9_QV_FIELDS line after it, and
 * the two lists must be kept in step. Values are nullable text, coordinates and distances
 * included, so they need a null check and a conversion before any arithmetic.
 */
#pragma once
// Sharing through the SDK (what to share, the SDK's share data, result codes) and the location
// plugin's records (Tencent's location service).
#include <memory>
#include <vector>

#include "sdk/QvParam.h"

namespace kz9 {

struct ShareType {
    static constexpr const char* text = "text";
    static constexpr const char* link = "link";
    static constexpr const char* image = "image";
    // The text is camel case, unlike the constant's name, so use the constant rather than spelling
    // it out.
    static constexpr const char* image_with_text = "imageWithText";
};

class ShareItem : public QvParam {
public:
    KZ9_QV_RECORD(ShareItem);
    QvText shareType, title, desc, link, imagePath, imageUrl, thumbPath, uid, roleId, roleName, serverId;
};
KZ9_QV_FIELDS(ShareItem, QvParam, shareType, title, desc, link, imagePath, imageUrl, thumbPath, uid, roleId, roleName,
              serverId)

class ShareData : public QvParam {
public:
    KZ9_QV_RECORD(ShareData);
    QvText url, qrdata, qrcode, fullurl, iconurl, title, desc;
};
KZ9_QV_FIELDS(ShareData, QvParam, url, qrdata, qrcode, fullurl, iconurl, title, desc)

struct ShareStateCode {
    // The sign does not tell success from failure: SHARE_DIALOG_ON_SHOW_FAIL is 3, so compare with
    // SHARE_SUCC itself and not with "greater than 0".
    static constexpr int SHARE_SUCC = 1;
    static constexpr int SHARE_FAIL = -1;
    static constexpr int SHARE_CANCEL = -2;
    static constexpr int SHARE_DIALOG_ON_SHOW_SUCC = 2;
    static constexpr int SHARE_DIALOG_ON_SHOW_FAIL = 3;
    static constexpr int SHARE_DIALOG_ON_CANCEL_SHARE = 4;
    static constexpr int SHARE_DIALOG_ON_CLICK_SHARE_TO = 5;
};

struct ImageStateCode {
    static constexpr int CHECK_PASS = 1;
    // Neither a pass nor a refusal: a test for "not negative" would let an unchecked image through
    // as passed.
    static constexpr int NOT_CHECK = 0;
    static constexpr int CHECK_NOT_PASS = -1;
    static constexpr int PARAM_ERROR = -2;
    static constexpr int TIMEOUT = -3;
};

class TencentLocationPOI : public QvParam {
public:
    KZ9_QV_RECORD(TencentLocationPOI);
    QvText name, address, catalog, distance, latitude, longitude, uid, direction;
};
KZ9_QV_FIELDS(TencentLocationPOI, QvParam, name, address, catalog, distance, latitude, longitude, uid, direction)

class TencentLocationData : public QvParam {
public:
    KZ9_QV_RECORD(TencentLocationData);
    QvText latitude, longitude, altitude, accuracy, name, address, nation, province, city, district, town, village,
        street, streetNo;
    // A missing list (null) and an empty one are different states; test the optional before going
    // through it.
    std::optional<std::vector<std::shared_ptr<TencentLocationPOI>>> poiList;
};
KZ9_QV_FIELDS(TencentLocationData, QvParam, latitude, longitude, altitude, accuracy, name, address, nation, province,
              city, district, town, village, street, streetNo, poiList)

struct ShareFactory {
    static std::shared_ptr<ShareItem> createText(const QvText& text);
    // All four arguments have the same type, so the compiler does not notice a swapped pair; the
    // page's address is the third and the thumbnail's path the last.
    static std::shared_ptr<ShareItem> createLink(const QvText& title, const QvText& desc, const QvText& link,
                                                 const QvText& thumbPath);
    static std::shared_ptr<ShareItem> createImage(const QvText& imagePath);
    static std::shared_ptr<ShareItem> createImageWithText(const QvText& imagePath, const QvText& text);
};

}  // namespace kz9
