import i18next from 'i18next';
import { Plus } from 'lucide-react';
import { Fragment, useCallback, useState } from 'react';
import { toUserMessage } from '../../../shared/errors/user_message';
import { alertDialog } from '../../../shared/ui/dialogs';
import type { OutlineData } from '../../../shared/workflow_snapshot';
import { downloadItem, downloadSource, itemFileName } from '../downloads';
import { useResultItems, useResults, useResultsRun } from '../results_store';
import type { AiComponentType } from './ai_design';
import { findIllustration, savedPrompt } from './article_illustrations';
import { modifyIllustrationPrompt, rewriteBlock, rewriteTarget, type RewriteTarget } from './article_rewrites';
import { designComponent } from './component_design';
import { ComponentBlockEditor } from './ComponentBlockEditor';
import {
  articleBlocks,
  articleParts,
  deleteRange,
  insertHtml,
  replaceRange,
  type EditorBlock,
  type EditorSelection,
  type HeldBlock,
} from './editor_blocks';
import { IllustrationCard } from './IllustrationCard';
import { deleteIllustration, insertIllustration, saveIllustrationPrompt } from './illustration_actions';
import { InsertMenu } from './InsertMenu';
import { InstructionOverlay } from './InstructionOverlay';
import { TextBlockEditor } from './TextBlockEditor';

interface Position {
  part: number;
  offset: number;
}

function startOf(block: EditorBlock): Position {
  return block.type === 'image' ? block.before : { part: block.part, offset: block.start };
}

function endOf(block: EditorBlock): Position {
  return block.type === 'image' ? block.after : { part: block.part, offset: block.end };
}

// The insertion point before each block and the one after the last: between
// two blocks of a text part the end of the first, beside an illustration its
// own positions before and after.
function insertionPoints(blocks: EditorBlock[]): Position[] {
  const points = blocks.map((block, position) => {
    const previous = blocks[position - 1];
    if (!previous) return startOf(block);
    return previous.type === 'image' ? previous.after : block.type === 'image' ? block.before : endOf(previous);
  });
  return [...points, endOf(blocks[blocks.length - 1])];
}

interface ArticleBlockEditorProps {
  outline: OutlineData;
  now: number;
  disabled: boolean;
}

export function ArticleBlockEditor({ outline, now, disabled }: ArticleBlockEditorProps) {
  const run = useResultsRun();
  const items = useResultItems();
  const text = useResults((state) => state.content);
  const title = useResults((state) => state.title);
  const description = useResults((state) => state.description);
  // The text block being typed in keeps what was typed until it is left.
  const [held, setHeld] = useState<HeldBlock | null>(null);
  const blocks = articleBlocks(text, held);
  const points = insertionPoints(blocks);
  const [selection, setSelection] = useState<EditorSelection | null>(null);
  const [menuAt, setMenuAt] = useState<number | null>(null);
  const [edited, setEdited] = useState<Record<number, string>>({});
  const aiEdit = useResults((state) => state.aiEdit);
  const [designing, setDesigning] = useState<AiComponentType | null>(null);
  const [rewrite, setRewrite] = useState<RewriteTarget | null>(null);
  const [modifyingPromptOf, setModifyingPromptOf] = useState<number | null>(null);
  const rewriting = aiEdit === 'block';
  const modifying = aiEdit === 'prompt';
  const closeMenu = useCallback(() => setMenuAt(null), []);
  const article = { title, description, text };
  // An AI answer replaces a range of the text it was asked about: the text
  // stays as it is until the answer is in.
  const locked = disabled || aiEdit !== null;

  const select = (part: number, start: number, end = start) => setSelection({ part, start, end });
  const place = (html: string) => {
    const inserted = insertHtml(text, selection, html);
    run.setContent(inserted.text);
    setSelection(inserted.selection);
    setMenuAt(null);
  };
  const design = async (type: AiComponentType) => {
    if (locked) return;
    setDesigning(type);
    try {
      await run.editWithAi('design', () => designComponent(type, outline, article), place);
    } catch (error) {
      console.error(error);
      alertDialog(toUserMessage(error, i18next.t('aiComponentDesignFailed')));
    } finally {
      setDesigning(null);
    }
  };
  const illustrate = () => {
    if (!selection) return;
    const added = insertIllustration(run, text, selection);
    if (added) setEdited((current) => ({ ...current, [added.number]: added.prompt }));
    setMenuAt(null);
  };
  const submitRewrite = async (target: RewriteTarget, instruction: string) => {
    try {
      await run.editWithAi('block', () => rewriteBlock(target, instruction, outline, article), (result) => {
        run.setContent(result.text);
        setSelection(result.selection);
        setRewrite(null);
      });
    } catch (error) {
      console.error(error);
      alertDialog(toUserMessage(error, i18next.t('aiBlockEditFailed')));
    }
  };
  const rewriteOverlay = (key: string) =>
    rewrite?.key === key && (
      <InstructionOverlay
        title={rewrite.label}
        placeholder="告诉 AI 你想怎么改这一块，例如：更犀利一点、加一个案例、缩短一半、改得更口语..."
        submitLabel="确定修改"
        busyLabel="修改中..."
        busy={rewriting}
        onCancel={() => setRewrite(null)}
        onSubmit={(instruction) => void submitRewrite(rewrite, instruction)}
      />
    );
  const modifyPrompt = async (number: number, prompt: string, instruction: string) => {
    if (!prompt.trim()) return;
    try {
      await run.editWithAi(
        'prompt',
        () => modifyIllustrationPrompt(number, prompt, instruction, outline, findIllustration(outline, number)),
        (modified) => {
          setEdited((current) => ({ ...current, [number]: modified }));
          setModifyingPromptOf(null);
          void saveIllustrationPrompt(run, number, modified);
        },
      );
    } catch (error) {
      console.error(error);
      alertDialog(toUserMessage(error, i18next.t('aiIllustrationEditFailed')));
    }
  };
  const canIllustrate = selection !== null && selection.part % 2 === 0 && selection.part < articleParts(text).length;

  const deleteBlock = (block: Exclude<EditorBlock, { type: 'image' }>) => {
    run.setContent(deleteRange(text, block.part, block.start, block.end));
    setSelection(null);
    if (rewrite?.key === block.key) setRewrite(null);
  };

  const blockEditor = (block: EditorBlock) => {
    if (block.type === 'text') {
      return (
        <TextBlockEditor
          block={block}
          disabled={locked}
          onChange={(value) => run.setContent(replaceRange(text, block.part, block.start, block.end, value))}
          onType={(value) => {
            setHeld({ part: block.part, start: block.start, end: block.start + value.length, content: value });
            run.setContent(replaceRange(text, block.part, block.start, block.end, value));
          }}
          onLeave={() => setHeld(null)}
          onSelect={(start, end) => select(block.part, block.start + start, block.start + end)}
          onDelete={() => deleteBlock(block)}
          onRewrite={() => setRewrite(rewriteTarget(block, selection))}
          overlay={rewriteOverlay(block.key)}
        />
      );
    }
    if (block.type === 'component') {
      return (
        <ComponentBlockEditor
          component={block.component}
          disabled={locked}
          onChange={(html) => run.setContent(replaceRange(text, block.part, block.start, block.end, html))}
          onFocus={() => select(block.part, block.end)}
          onDelete={() => deleteBlock(block)}
          onRewrite={() => setRewrite(rewriteTarget(block, selection))}
          overlay={rewriteOverlay(block.key)}
        />
      );
    }
    const number = block.number;
    const item = items.find((candidate) => candidate.id === number);
    const saved = savedPrompt(findIllustration(outline, number));
    const prompt = edited[number] ?? saved;
    return (
      <IllustrationCard
        number={number}
        marker={block.marker}
        item={item}
        edited={prompt}
        saved={saved}
        now={now}
        disabled={locked}
        modifying={modifying}
        onModify={() => setModifyingPromptOf(number)}
        overlay={
          modifyingPromptOf === number && (
            <InstructionOverlay
              title="AI 修改正文插图"
              placeholder="告诉 AI 你想怎么改这张图，例如：改成更强的对比图、减少文字、换成更写实的商业插画..."
              submitLabel="AI 修改并重生成"
              busyLabel="修改中..."
              busy={modifying}
              onCancel={() => setModifyingPromptOf(null)}
              onSubmit={(instruction) => void modifyPrompt(number, prompt, instruction)}
            />
          )
        }
        onEdit={(value) => setEdited((current) => ({ ...current, [number]: value }))}
        onSave={() => void saveIllustrationPrompt(run, number, prompt)}
        onRegenerate={() => void run.regenerateItem(number)}
        onStop={() => run.stopItem(number)}
        onDownload={() => item && void downloadItem(downloadSource(item), itemFileName(`正文插图 ${number}`, item, 'article'))}
        onDelete={() => {
          deleteIllustration(run, text, number, block.marker);
          setEdited((current) => Object.fromEntries(Object.entries(current).filter(([key]) => Number(key) !== number)));
          if (modifyingPromptOf === number) setModifyingPromptOf(null);
        }}
        onLoadFailed={() => run.markMediaFailed(number, 'itemIllustrationLoadFailed')}
      />
    );
  };

  const insertionPoint = (position: number) => {
    const point = points[position];
    const open = menuAt === position;
    return (
      <div className="article-insert-point">
        <button
          type="button"
          title="在这里插入内容"
          aria-expanded={open}
          disabled={locked}
          onClick={() => {
            select(point.part, point.offset);
            setMenuAt(open ? null : position);
          }}
        >
          <Plus size={13} aria-hidden />
          在此插入
        </button>
        {open && (
          <InsertMenu
            canIllustrate={canIllustrate}
            designing={designing}
            onIllustration={illustrate}
            onDesign={(type) => void design(type)}
            onCard={(card) => place(card.html)}
            onClose={closeMenu}
          />
        )}
      </div>
    );
  };

  return (
    <div className="article-block-editor" aria-label="文章编辑器">
      {blocks.map((block, position) => (
        <Fragment key={block.key}>
          {insertionPoint(position)}
          {blockEditor(block)}
        </Fragment>
      ))}
      {insertionPoint(blocks.length)}
    </div>
  );
}
