// The page's small builders of elements.

// A button of `text` that runs `action` when clicked.
export function button(text, action) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = text;
  b.addEventListener("click", action);
  return b;
}

// An element `tag` of class `className`.
export function element(tag, className) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  return e;
}
