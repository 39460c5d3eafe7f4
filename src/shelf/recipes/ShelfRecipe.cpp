/*
 * Supplies the built-in example recipes and turns lists of recipes into JSON bytes and back.
 * Encoding and decoding must agree on the four keys, while each step writes and reads its own part
 * through ShelfRecipeStep. Decoding builds the list locally and returns it only when all of it was
 * read, so an exception leaves the caller with no partial list.
 */
#include "shelf/recipes/ShelfRecipe.h"

#include "shelf/model/ShelfDecodingError.h"
#include "shelf/model/ShelfJson.h"

namespace {

using Json = ShelfJson::Json;

} // namespace

// Built on the first call and shared afterwards. The ids are random, so they differ from one
// launch to the next and can't identify an example across launches.
const QList<ShelfRecipe> &ShelfRecipe::examples()
{
    static const QList<ShelfRecipe> recipes = {
        ShelfRecipe{QUuid::createUuid(), QStringLiteral("Email Ready"), QStringLiteral("envelope"),
                    {ShelfRecipeStep::resize(QStringLiteral("email")), ShelfRecipeStep::zip(QStringLiteral("Photos {date}"))}},
        ShelfRecipe{QUuid::createUuid(), QStringLiteral("Web Images"), QStringLiteral("globe"),
                    {ShelfRecipeStep::resize(QStringLiteral("web")), ShelfRecipeStep::rename(QStringLiteral("{name}-web"))}},
    };
    return recipes;
}

QByteArray ShelfRecipe::encodeList(const QList<ShelfRecipe> &recipes)
{
    // Made an array explicitly, because a default JSON value is null: an empty list is stored as
    // "[]", and a recipe without steps as "steps":[].
    Json list = Json::array();
    for (const ShelfRecipe &recipe : recipes) {
        Json steps = Json::array();
        for (const ShelfRecipeStep &step : recipe.steps)
            steps.push_back(step.toJson());
        Json object = Json::object();
        object["id"] = ShelfJson::uuid(recipe.id);
        object["name"] = ShelfJson::toStd(recipe.name);
        object["symbol"] = ShelfJson::toStd(recipe.symbol);
        object["steps"] = std::move(steps);
        list.push_back(std::move(object));
    }
    return QByteArray::fromStdString(list.dump());
}

QList<ShelfRecipe> ShelfRecipe::decodeList(const QByteArray &bytes)
{
    const Json json = ShelfJson::parse(bytes);
    ShelfJson::requireArray(json, "recipes");
    QList<ShelfRecipe> recipes;
    for (const Json &object : json) {
        ShelfJson::requireObject(object, "recipe");
        ShelfRecipe recipe;
        // Replaces the random id a new ShelfRecipe starts with. Ids are not compared with each
        // other, so duplicates are kept as read.
        recipe.id = ShelfJson::requiredUuid(object, "id");
        recipe.name = ShelfJson::requiredString(object, "name");
        recipe.symbol = ShelfJson::requiredString(object, "symbol");
        // A missing key is reported apart from a value of the wrong type; an empty array is
        // accepted.
        const Json *steps = ShelfJson::find(object, "steps");
        if (!steps)
            throw ShelfDecodingError(ShelfDecodingError::Kind::keyNotFound,
                                     QStringLiteral("No value associated with key \"steps\"."));
        ShelfJson::requireArray(*steps, "steps");
        for (const Json &step : *steps)
            recipe.steps.append(ShelfRecipeStep::fromJson(step));
        recipes.append(std::move(recipe));
    }
    return recipes;
}
