/*
 * Compiles the C-like expression of a plural header into a tree and evaluates that tree to choose
 * a form for a count. PluralRule::Parse finds the number of forms and the expression, Parser
 * builds the nodes by recursive descent, and FormFor walks them with Evaluate. A parse failure
 * travels up as a null node and ends as an Error, while a failure in evaluation ends as form 0.
 * Nodes are constant once made, so copies of a rule share one tree.
 */
#include "platform/services/text/PluralRule.h"

#include <cctype>
#include <string>

namespace lumora::text {

// The kind decides which fields count: value for Number, a for Not, a and b for Binary, and for
// Choice a is the condition, b the result when it is non-zero and c the other. N uses none of
// them.
struct PluralRule::Node {
  enum class Kind { Number, N, Not, Binary, Choice } kind = Kind::Number;
  std::string op;  // for Binary
  std::uint64_t value = 0;
  std::shared_ptr<const Node> a, b, c;
};

namespace {

using NodePtr = std::shared_ptr<const PluralRule::Node>;
using Node = PluralRule::Node;

// Recursive descent over the C operator levels that plural expressions use. Depth is
// bounded so a hostile header cannot exhaust the stack.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The whole text must be used up, so "n != 1 x" is refused although its start parses.
  NodePtr ParseAll() {
    NodePtr node = Ternary();
    Skip();
    return (node && pos_ == text_.size()) ? node : nullptr;
  }

 private:
  // Ternary and Unary both count, so a pair of brackets costs two: 31 pairs around n reach exactly
  // 64 and parse, 32 do not. Early returns leave depth_ raised, which does no harm because the
  // null they return fails the whole parse.
  static constexpr int kMaxDepth = 64;

  void Skip() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // A token that does not match moves the position past blanks only, so the caller can go on to
  // try another.
  bool Take(std::string_view token) {
    Skip();
    if (text_.substr(pos_, token.size()) != token) return false;
    // "<" must not swallow the first half of "<=", nor "!" of "!=".
    if (token.size() == 1 && pos_ + 1 < text_.size() && text_[pos_ + 1] == '=' &&
        (token == "<" || token == ">" || token == "!" || token == "="))
      return false;
    if (token == "|" || token == "&") return false;
    pos_ += token.size();
    return true;
  }

  static NodePtr Make(Node node) { return std::make_shared<const Node>(std::move(node)); }
  static NodePtr Binary(std::string op, NodePtr a, NodePtr b) {
    // A missing operand makes the whole operation null, which also ends the loop in Level.
    if (!a || !b) return nullptr;
    Node n;
    n.kind = Node::Kind::Binary;
    n.op = std::move(op);
    n.a = std::move(a);
    n.b = std::move(b);
    return Make(std::move(n));
  }

  NodePtr Ternary() {
    if (++depth_ > kMaxDepth) return nullptr;
    NodePtr condition = Level(0);
    if (condition && Take("?")) {
      // Both branches are full ternaries, so a chain nests to the right: "n==1 ? 0 : n==2 ? 1 : 2"
      // puts the second choice in the else branch of the first.
      NodePtr yes = Ternary();
      if (!Take(":")) return nullptr;
      NodePtr no = Ternary();
      if (!yes || !no) return nullptr;
      Node n;
      n.kind = Node::Kind::Choice;
      n.a = condition;
      n.b = yes;
      n.c = no;
      condition = Make(std::move(n));
    }
    --depth_;
    return condition;
  }

  // Levels from loosest to tightest binding.
  NodePtr Level(int level) {
    static constexpr std::string_view kOps[][4] = {
        {"||"}, {"&&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"+", "-"}, {"*", "/", "%"}};
    constexpr int kLevels = 6;
    if (level == kLevels) return Unary();
    NodePtr left = Level(level + 1);
    while (left) {
      std::string_view matched;
      for (std::string_view op : kOps[level]) {
        // Rows with fewer than four operators are padded with empty views. Take would accept an
        // empty token anywhere without advancing, so they are skipped.
        if (!op.empty() && Take(op)) {
          matched = op;
          break;
        }
      }
      if (matched.empty()) break;
      // The right side is read one level tighter, which makes operators of one level group from
      // the left: 5 - 2 - 1 is (5 - 2) - 1 = 2.
      left = Binary(std::string(matched), left, Level(level + 1));
    }
    return left;
  }

  NodePtr Unary() {
    if (++depth_ > kMaxDepth) return nullptr;
    NodePtr result;
    Skip();
    if (Take("!")) {
      NodePtr inner = Unary();
      if (inner) {
        Node n;
        n.kind = Node::Kind::Not;
        n.a = inner;
        result = Make(std::move(n));
      }
    } else if (Take("(")) {
      result = Ternary();
      if (!Take(")")) result = nullptr;
    } else if (Take("n")) {
      Node n;
      n.kind = Node::Kind::N;
      result = Make(std::move(n));
    } else if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      std::uint64_t value = 0;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
        // Tested before each further digit: a value of at most 10^12 times ten plus nine fits
        // easily in 64 bits, so the sum cannot wrap.
        if (value > 1'000'000'000'000ULL) return nullptr;
        value = value * 10 + static_cast<std::uint64_t>(text_[pos_++] - '0');
      }
      Node n;
      // The kind is left at its default, Number.
      n.value = value;
      result = Make(std::move(n));
    }
    --depth_;
    return result;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// Unsigned arithmetic as the C expressions in catalogues assume; a division by zero is
// reported instead of trapping.
bool Evaluate(const Node& node, std::uint64_t n, std::uint64_t& out) {
  switch (node.kind) {
    case Node::Kind::Number:
      out = node.value;
      return true;
    case Node::Kind::N:
      out = n;
      return true;
    case Node::Kind::Not: {
      std::uint64_t v = 0;
      if (!Evaluate(*node.a, n, v)) return false;
      out = v == 0;
      return true;
    }
    case Node::Kind::Choice: {
      std::uint64_t condition = 0;
      if (!Evaluate(*node.a, n, condition)) return false;
      return Evaluate(condition ? *node.b : *node.c, n, out);
    }
    case Node::Kind::Binary:
      break;
  }
  std::uint64_t a = 0, b = 0;
  if (!Evaluate(*node.a, n, a)) return false;
  // || and && short-circuit as in C.
  if (node.op == "||" && a) return out = 1, true;
  if (node.op == "&&" && !a) return out = 0, true;
  // Reached only when the left side has not settled the answer, so "n == 0 || 10 % n == 1" does
  // not divide by zero for n = 0.
  if (!Evaluate(*node.b, n, b)) return false;
  const std::string& op = node.op;
  // Here the left side was zero for || and non-zero for &&, so in both cases the right side alone
  // decides.
  if (op == "||" || op == "&&") out = b != 0;
  else if (op == "==") out = a == b;
  else if (op == "!=") out = a != b;
  else if (op == "<") out = a < b;
  else if (op == ">") out = a > b;
  else if (op == "<=") out = a <= b;
  else if (op == ">=") out = a >= b;
  else if (op == "+") out = a + b;
  else if (op == "-") out = a - b;
  else if (op == "*") out = a * b;
  else if (b == 0) return false;
  else out = op == "/" ? a / b : a % b;
  return true;
}

// Parsed once and shared by the default-constructed rules; the expression gives 0 for a count of 1
// and 1 for other counts.
NodePtr EnglishRule() {
  static const NodePtr rule = Parser("n != 1").ParseAll();
  return rule;
}

}  // namespace

PluralRule::PluralRule() : root_(EnglishRule()) {}
PluralRule::~PluralRule() = default;
PluralRule::PluralRule(const PluralRule&) = default;
PluralRule& PluralRule::operator=(const PluralRule&) = default;
// Moving leaves the source without a tree; FormFor then answers 0 for it.
PluralRule::PluralRule(PluralRule&&) noexcept = default;
PluralRule& PluralRule::operator=(PluralRule&&) noexcept = default;

Result<PluralRule> PluralRule::Parse(std::string_view header) {
  const size_t formsAt = header.find("nplurals=");
  // The search starts behind "nplurals=", which is 9 characters long, so the expression must come
  // after the number of forms.
  const size_t pluralAt = header.find("plural=", formsAt == std::string_view::npos ? 0 : formsAt + 9);
  if (formsAt == std::string_view::npos || pluralAt == std::string_view::npos)
    return Error{"no nplurals= or plural= in the plural header"};
  int forms = 0;
  // The digits must follow the equals sign directly; a blank there leaves 0 and is refused below.
  // Checking the limit at each digit keeps a long number from overflowing the int: 16 passes, 17
  // does not.
  for (size_t i = formsAt + 9; i < header.size() && std::isdigit(static_cast<unsigned char>(header[i])); ++i) {
    forms = forms * 10 + (header[i] - '0');
    if (forms > 16) return Error{"more plural forms than any language has"};
  }
  if (forms < 1) return Error{"nplurals is not a positive number"};
  std::string_view expression = header.substr(pluralAt + 7);
  // Without a semicolon find gives npos and the rest of the header is kept.
  expression = expression.substr(0, expression.find(';'));
  NodePtr root = Parser(expression).ParseAll();
  if (!root) return Error{"the plural expression does not parse: " + std::string(expression)};
  PluralRule rule;
  rule.forms_ = forms;
  rule.root_ = std::move(root);
  return rule;
}

// The result is a valid index below forms_, or 0 when there is no tree, a division by zero occurs
// or the value is too large. With two forms and "n%10==1 && n%100!=11 ? 0 : 1", 21 gives 0 and 11
// gives 1; an expression that came to 2 would fall back to 0.
int PluralRule::FormFor(std::uint64_t n) const {
  std::uint64_t form = 0;
  if (!root_ || !Evaluate(*root_, n, form) || form >= static_cast<std::uint64_t>(forms_)) return 0;
  return static_cast<int>(form);
}

}  // namespace lumora::text
