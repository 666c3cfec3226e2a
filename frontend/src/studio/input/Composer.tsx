import { useEffect, useImperativeHandle, useRef, useState, type ClipboardEvent, type KeyboardEvent, type Ref } from 'react';
import { useTranslation } from 'react-i18next';
import type { InputFile } from '../../shared/workflow_snapshot';
import { kindNumber } from './input_files';
import { tagLabel, type ComposerPiece } from './input_text';
import {
  areaText,
  buildChip,
  caretAfterAt,
  insertChip,
  insertLineBreak,
  insertPlainText,
  KIND_SYMBOLS,
  placeCaretAtEnd,
  rangeInside,
  setAreaContent,
} from './composer_dom';

export interface ComposerHandle {
  text(): string;
  // Shows text and chips; the chips' labels count within the given files.
  show(pieces: ComposerPiece[], files: InputFile[]): void;
  insertFile(file: InputFile, files: InputFile[]): void;
}

interface ComposerProps {
  ref: Ref<ComposerHandle>;
  files: InputFile[];
  placeholder: string;
  initial: ComposerPiece[];
  onTextChange(text: string): void;
  onSubmit(): void;
}

interface MenuPosition {
  top: number;
  left: number;
}

const MENU_OFFSET = 5;

// The prompt area of step 1: text with "@" mentions of the attachments.
export function Composer({ ref, files, placeholder, initial, onTextChange, onSubmit }: ComposerProps) {
  const { t } = useTranslation();
  const area = useRef<HTMLDivElement>(null);
  const caret = useRef<Range | null>(null);
  const composing = useRef(false);
  const [empty, setEmpty] = useState(initial.every((piece) => piece === ''));
  const [menu, setMenu] = useState<MenuPosition | null>(null);
  const label = (file: InputFile, list: InputFile[]) => tagLabel(file, list, (key) => t(key));
  const fill = (target: HTMLElement, pieces: ComposerPiece[], list: InputFile[]) =>
    setAreaContent(
      target,
      pieces.map((piece) => (typeof piece === 'string' ? piece : buildChip(piece, label(piece, list), kindNumber(piece, list)))),
    );

  const changed = () => {
    const text = area.current ? areaText(area.current) : '';
    setEmpty(text.trim() === '' && !area.current?.querySelector('.mention-chip'));
    onTextChange(text);
  };

  useImperativeHandle(ref, () => ({
    text: () => (area.current ? areaText(area.current) : ''),
    show(pieces, list) {
      if (!area.current) return;
      fill(area.current, pieces, list);
      changed();
    },
    insertFile(file, list) {
      if (!area.current) return;
      insertChip(area.current, caret.current, buildChip(file, label(file, list), kindNumber(file, list)), false);
      caret.current = rangeInside(area.current);
      changed();
    },
  }));

  // An empty area opens with the stored text and chips, and with the caret
  // at its end, ready for typing.
  useEffect(() => {
    const target = area.current;
    if (!target) return;
    if (areaText(target) === '' && initial.length > 0) fill(target, initial, files);
    target.focus();
    placeCaretAtEnd(target);
    // Only when the step opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (!menu) return;
    const close = () => setMenu(null);
    document.addEventListener('click', close);
    return () => document.removeEventListener('click', close);
  }, [menu]);

  const rememberCaret = () => {
    if (area.current) caret.current = rangeInside(area.current) ?? caret.current;
  };

  const onInput = () => {
    changed();
    if (!area.current) return;
    const range = rangeInside(area.current);
    if (!range || !caretAfterAt(range)) {
      setMenu(null);
      return;
    }
    caret.current = range;
    const at = range.getBoundingClientRect();
    const box = area.current.getBoundingClientRect();
    setMenu({ top: at.bottom - box.top + MENU_OFFSET, left: at.left - box.left });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Enter' || !area.current) return;
    // An input method uses Enter to confirm what is being composed.
    if (composing.current || event.nativeEvent.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    if (event.altKey) {
      insertLineBreak(area.current);
      changed();
    } else {
      onSubmit();
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLDivElement>) => {
    event.preventDefault();
    if (!area.current) return;
    insertPlainText(area.current, event.clipboardData.getData('text/plain'));
    changed();
  };

  const mention = (file: InputFile) => {
    if (!area.current) return;
    insertChip(area.current, caret.current, buildChip(file, label(file, files), kindNumber(file, files)), true);
    caret.current = rangeInside(area.current);
    setMenu(null);
    changed();
  };

  return (
    <div className="composer">
      {empty && (
        <div className="composer-placeholder" aria-hidden>
          {placeholder}
        </div>
      )}
      <div
        ref={area}
        className="composer-area"
        contentEditable
        suppressContentEditableWarning
        role="textbox"
        aria-multiline
        aria-label={placeholder}
        onInput={onInput}
        onKeyDown={onKeyDown}
        onKeyUp={rememberCaret}
        onMouseUp={rememberCaret}
        onBlur={rememberCaret}
        onPaste={onPaste}
        onCompositionStart={() => (composing.current = true)}
        onCompositionEnd={() => (composing.current = false)}
      />
      {menu && files.length > 0 && (
        <div className="mention-menu" style={{ top: menu.top, left: menu.left }} role="menu" aria-label={t('possibleMentions')}>
          <div className="mention-menu-title">{t('possibleMentions')}</div>
          {files.map((file) => (
            <button
              key={file.id}
              type="button"
              role="menuitem"
              className="mention-option"
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => mention(file)}
            >
              {file.kind === 'image' ? (
                <img className="mention-thumb" src={file.url} alt="" />
              ) : (
                <span className="mention-symbol">{KIND_SYMBOLS[file.kind] ?? KIND_SYMBOLS.link}</span>
              )}
              <span>@{label(file, files)}</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
