#pragma once

#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace GameCore {

// A vector used as a stack: the top is the end.
struct ListAsStackExtension {
  template <typename T, typename U>
  requires std::is_constructible_v<T, U&&>
  static void Push(std::vector<T>& list, U&& item) { list.emplace_back(std::forward<U>(item)); }

  // Pushes every item in sequence order, so the last item ends up on top.
  template <typename T, typename Range>
  requires(!std::is_constructible_v<T, const Range&>) static void Push(std::vector<T>& list,
                                                                       const Range& items) {
    if (static_cast<const void*>(&items) == static_cast<const void*>(&list)) {
      // Inserting a vector's own range into itself is undefined.
      const std::vector<T> copy = list;
      list.insert(list.end(), copy.begin(), copy.end());
      return;
    }
    list.insert(list.end(), std::begin(items), std::end(items));
  }
  template <typename T>
  static void Push(std::vector<T>& list, std::initializer_list<T> items) {
    list.insert(list.end(), items.begin(), items.end());
  }

  // Throws std::out_of_range on an empty list, which stays empty.
  template <typename T>
  static T Pop(std::vector<T>& list) {
    if (list.empty()) throw std::out_of_range("Index was out of range.");
    T item = std::move(list.back());
    list.pop_back();
    return item;
  }
};

// Free forms, so code in this namespace can write Push(list, item) and Pop(list).
template <typename T, typename U>
void Push(std::vector<T>& list, U&& item) {
  ListAsStackExtension::Push(list, std::forward<U>(item));
}
template <typename T>
void Push(std::vector<T>& list, std::initializer_list<T> items) {
  ListAsStackExtension::Push(list, items);
}
template <typename T>
T Pop(std::vector<T>& list) {
  return ListAsStackExtension::Pop(list);
}

}  // namespace GameCore
