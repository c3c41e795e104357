// Debug drawing of physics in room pixels with the runner's primitives: the whole world
// through Box2D's debug drawing, or one instance's body and joints.
#include <cmath>

#include "draw/draw_state.h"
#include "gfx/draw_colour.h"
#include "physics/physics_internal.h"
#include "physics/physics_particles.h"

namespace {
// Box2D's colour components as bytes: truncate(component × 256), low 8 bits.
void SetColour(const b2Color& c) {
  const int32_t r = static_cast<int32_t>(c.r * 256.0f) & 0xff;
  const int32_t g = static_cast<int32_t>(c.g * 256.0f) & 0xff;
  const int32_t b = static_cast<int32_t>(c.b * 256.0f) & 0xff;
  // Red sits in the low byte and blue in the high one: components 0.5, 0.9 and 0.5 become 128, 230
  // and 128, packed as 0x80e680.
  GR_Draw_SetColour(r | g << 8 | b << 16);
}
}  // namespace

// Box2D hands over metres, and dividing by the scale gives pixels: 3.2 at scale 0.1 is drawn at
// 32. The remainder in the loop joins the last vertex back to the first, closing the outline.
void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 n, const b2Color& colour) {
  SetColour(colour);
  const float s = world_->scale;
  for (int32 i = 0; i < n; ++i) {
    const b2Vec2& a = v[i];
    const b2Vec2& b = v[(i + 1) % n];
    GR_Draw_Line(a.x / s, a.y / s, b.x / s, b.y / s);
  }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& colour) {
  SetColour(colour);
  const float s = world_->scale;
  // Fills the polygon as a fan of triangles around vertex 0, which works because Box2D polygons
  // are convex. Four vertices give the triangles 0, 1, 2 and 0, 2, 3; fewer than three give none.
  for (int32 i = 1; i + 1 < n; ++i)
    GR_Draw_Triangle(v[0].x / s, v[0].y / s, v[i].x / s, v[i].y / s, v[i + 1].x / s, v[i + 1].y / s, false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float radius, const b2Color& colour) {
  SetColour(colour);
  const float s = world_->scale;
  // The ellipse is given by the corners of its bounding box. The last argument selects the
  // outline, and DrawSolidCircle passes false for a filled one.
  GR_Draw_Ellipse((c.x - radius) / s, (c.y - radius) / s, (c.x + radius) / s, (c.y + radius) / s, true);
}

// The unnamed parameter is Box2D's axis of rotation; it is ignored, so the circle does not show
// which way the body is turned.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float radius, const b2Vec2&, const b2Color& colour) {
  SetColour(colour);
  const float s = world_->scale;
  GR_Draw_Ellipse((c.x - radius) / s, (c.y - radius) / s, (c.x + radius) / s, (c.y + radius) / s, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
  SetColour(colour);
  const float s = world_->scale;
  GR_Draw_Line(p1.x / s, p1.y / s, p2.x / s, p2.y / s);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
  const float s = world_->scale;
  const b2Vec2 p = xf.p;
  // The axes are 0.4 metres long, so their size on screen follows the scale: 4 pixels at scale
  // 0.1. The x axis is red and the y axis blue, in the byte order SetColour uses.
  const b2Vec2 x = p + 0.4f * xf.q.GetXAxis();
  const b2Vec2 y = p + 0.4f * xf.q.GetYAxis();
  GR_Draw_SetColour(0x0000ff);
  GR_Draw_Line(p.x / s, p.y / s, x.x / s, x.y / s);
  GR_Draw_SetColour(0xff0000);
  GR_Draw_Line(p.x / s, p.y / s, y.x / s, y.y / s);
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float size, const b2Color& colour) {
  // Box2D's broad-phase and contact points: a small cross of `size` pixels.
  SetColour(colour);
  // The half size is already in pixels, so it is added after the division by the scale and the
  // cross keeps its size at any scale. A size of 5 reaches 2.5 pixels each way.
  const float s = world_->scale, h = size * 0.5f;
  GR_Draw_Line(p.x / s - h, p.y / s, p.x / s + h, p.y / s);
  GR_Draw_Line(p.x / s, p.y / s - h, p.x / s, p.y / s + h);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours, int32_t n) {
  const float s = world_->scale;
  for (int32_t i = 0; i < n; ++i) {
    // Only the low 24 bits carry the colour; the top byte is masked off.
    GR_Draw_SetColour(static_cast<int32_t>(colours[i] & 0xffffff));
    const b2Vec2& c = centres[i];
    GR_Draw_Ellipse((c.x - radius) / s, (c.y - radius) / s, (c.x + radius) / s, (c.y + radius) / s, true);
  }
}

void CPhysicsWorld::DrawDebug(uint32_t flags) {
  // The caller's bits are translated one by one because Box2D numbers its own differently: here 4
  // asks for centres of mass, while Box2D's bit of that value means bounding boxes. Bits not
  // listed are ignored.
  uint32_t box2d = 0;
  if (flags & 1) box2d |= b2Draw::e_shapeBit;
  if (flags & 2) box2d |= b2Draw::e_jointBit;
  if (flags & 4) box2d |= b2Draw::e_centerOfMassBit;
  if (flags & 8) box2d |= b2Draw::e_aabbBit;
  if (flags & 64) box2d |= b2Draw::e_pairBit;
  debug_->SetFlags(box2d);
  world->DebugDraw();
  // Particles go through the same renderer after the world, so they lie over the bodies, and they
  // follow the shape flag.
  if (box2d & b2Draw::e_shapeBit) particles->DrawDebug(debug_.get());
  // Clearing the flags leaves the renderer idle until the next request.
  debug_->SetFlags(0);
}

// The factor k is pixels per metre, the inverse of the scale, so this method multiplies where the
// renderer above divides. It sets no colour and draws with the current one. Fixtures other than
// circles and polygons are left out.
void CPhysicsObject::DrawDebug(float k) const {
  if (!body) return;
  const b2Vec2 p = body->GetPosition();
  const float a = body->GetAngle(), c = std::cos(a), s = std::sin(a);
  for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    const b2Shape* shape = f->GetShape();
    if (shape->GetType() == b2Shape::e_circle) {
      const float r = shape->m_radius;
      GR_Draw_Ellipse((p.x - r) * k, (p.y - r) * k, (p.x + r) * k, (p.y + r) * k, true);
    } else if (shape->GetType() == b2Shape::e_polygon) {
      const auto* poly = static_cast<const b2PolygonShape*>(shape);
      // Turns the vertex by the body's angle, moves it to the body's position, then scales it.
      // Vertex 1, 0 on a body at 2, 3 turned by 90 degrees lands at 2, 4 metres, or 20, 40 pixels
      // with k at 10.
      auto place = [&](const b2Vec2& v) { return b2Vec2((v.x * c - v.y * s + p.x) * k, (v.x * s + v.y * c + p.y) * k); };
      for (int32 i = 0; i < poly->m_count; ++i) {
        const b2Vec2 u = place(poly->m_vertices[i]), w = place(poly->m_vertices[(i + 1) % poly->m_count]);
        GR_Draw_Line(u.x, u.y, w.x, w.y);
      }
    }
  }
  for (const b2JointEdge* e = body->GetJointList(); e; e = e->next) {
    b2Joint* j = e->joint;
    const CPhysicsJoint* r = PhysicsJoint_FindByJoint(j);
    // A joint that is not in the registry is treated as a gear, which falls to the default case
    // and draws nothing.
    const JointKind kind = r ? r->kind : JointKind::Gear;
    const b2Vec2 A = k * j->GetAnchorA(), B = k * j->GetAnchorB();
    switch (kind) {
      case JointKind::Revolute:
        GR_Draw_Line(A.x - 2, A.y - 2, A.x + 2, A.y + 2);
        GR_Draw_Line(A.x - 2, A.y + 2, A.x + 2, A.y - 2);
        break;
      case JointKind::Prismatic: GR_Draw_Line(A.x, A.y, p.x * k, p.y * k); break;
      case JointKind::Distance: GR_Draw_Line(A.x, A.y, B.x, B.y); break;
      case JointKind::Pulley: {
        // The registry's kind is what makes this cast valid, so the two must agree.
        auto* pj = static_cast<b2PulleyJoint*>(j);
        const b2Vec2 gA = k * pj->GetGroundAnchorA(), gB = k * pj->GetGroundAnchorB();
        // Draws this body's own rope to its ground anchor, then the line between the two ground
        // anchors. The other rope appears when the other body is drawn.
        const bool isA = j->GetBodyA() == body;
        const b2Vec2 mine = isA ? A : B, ground = isA ? gA : gB;
        GR_Draw_Line(mine.x, mine.y, ground.x, ground.y);
        GR_Draw_Line(gA.x, gA.y, gB.x, gB.y);
        break;
      }
      default: break;
    }
  }
}
